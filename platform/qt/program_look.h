#pragma once

#include <QFont>
#include <QObject>

// The program's own look for all its windows, whatever the desktop's platform theme (GTK, qt6ct,
// KDE) asks for: one style, one light palette, one font, the platform's button order in message
// boxes and the platform's keys in dialogs. It does not colour the dialogs' pages: the program sets
// those colours itself (UseDialogColours).

namespace qtscreen {

// Takes the style, palette and font for every kind of widget, also the kinds a platform theme
// gives a palette or a font of its own (buttons, lists, menus, message boxes, line edits).
void UseProgramLook(const QFont& font);

// Keeps Return and Enter on a check box or a closed drop-down list for the dialog, which presses its
// default button, as on the platform. Some desktops' themes have Return toggle the check box or
// open the list instead.
class ReturnPressesDefault : public QObject {
public:
    using QObject::QObject;

    // The one filter every dialog control shares.
    static ReturnPressesDefault* Instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qtscreen
