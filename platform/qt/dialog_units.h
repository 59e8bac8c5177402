#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string_view>

// Dialog units and the dialog font. A template gives positions and sizes in dialog units; they
// become pixels from the base units of the dialog's font as the platform computes them: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an eighth
// of its character height. The font is always a named Japanese family, never a generic one, since
// a substituted family changes the base units and with them every window's size.

namespace qtscreen {

// Japanese families tried in order for every dialog, whatever face the template names: the
// template's faces ("System") belong to the old platform and do not exist here.
inline constexpr const char* kDialogFontFamilies[] = {"IPAGothic", "Noto Sans CJK JP"};

// The dialog font for a template's point size.
QFont DialogFont(int pointSize);

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // Base units in pixels: the average width of the 52 Latin letters, rounded, and the height.
    int BaseWidth() const { return baseWidth_; }
    int BaseHeight() const { return baseHeight_; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QPoint ToPixels(int x, int y) const { return {ToPixelsX(x), ToPixelsY(y)}; }
    QSize ToPixelsSize(int cx, int cy) const { return {ToPixelsX(cx), ToPixelsY(cy)}; }
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int baseWidth_;
    int baseHeight_;
};

} // namespace qtscreen
