/*
 * Turns dialog units into pixels from two base units that the constructor measures once from the
 * font it is given, with position and size rounded separately, so a right edge can differ by a
 * pixel from x + cx scaled as one number.
 */
#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace qtscreen {

namespace {

// Rounds units * base / divisor to the nearest pixel, as the platform's multiply-divide does.
int Scale(int units, int base, int divisor)
{
    const long long product = static_cast<long long>(units) * base;
    // Integer division drops the fraction, so half the divisor goes on first, away from zero: 5 *
    // 7 / 4 gives 37 / 4 = 9, and -5 gives -9.
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

} // namespace

QFont DialogFont(int pointSize)
{
    QFont font;
    QStringList families;
    for (const char* family : kDialogFontFamilies)
        families << QString::fromLatin1(family);
    font.setFamilies(families);
    font.setPointSize(pointSize > 0 ? pointSize : 10);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding half of 52 rounds to nearest: 390 pixels give 416 / 52 = 8.
    baseWidth_ = (letters + 26) / 52;
    baseHeight_ = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const
{
    return Scale(units, baseWidth_, 4);
}

int DialogUnits::ToPixelsY(int units) const
{
    return Scale(units, baseHeight_, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return {ToPixels(x, y), ToPixelsSize(cx, cy)};
}

} // namespace qtscreen
