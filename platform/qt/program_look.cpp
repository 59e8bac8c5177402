#include "platform/qt/program_look.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace qtscreen {

namespace {

// The kinds of widget that a platform theme can give a palette or a font of their own, which
// would win over the application's: Qt looks a widget's kind up by its class name.
constexpr const char* kThemedWidgetKinds[] = {
    "QAbstractButton",   "QPushButton",      "QToolButton", "QCheckBox", "QRadioButton", "QComboBox",
    "QComboMenuItem",    "QComboLineEdit",   "QLineEdit",   "QTextEdit", "QTextControl", "QLabel",
    "QMessageBox",       "QMessageBoxLabel", "QTipLabel",   "QGroupBox", "QTabBar",      "QHeaderView",
    "QAbstractItemView", "QListView",        "QListBox",    "QMenu",     "QMenuBar",     "QMenuItem",
    "QStatusBar",        "QSmallFont",       "QMiniFont",
};

// Fusion, with the platform's order of buttons in a row (OK before Cancel, Yes before No) instead
// of the one a desktop's theme chooses.
class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The program's one light palette, spelt out: a style's standard palette follows the desktop's
// colour scheme, dark included.
QPalette LightPalette()
{
    const QColor window(239, 239, 239);
    const QColor disabledText(190, 190, 190);
    QPalette palette(Qt::black, window, window.lighter(150), window.darker(150), window.darker(130), Qt::black,
                     Qt::white, Qt::white, window);
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::Shadow, window.darker(150).darker(135));
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

bool IsReturn(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void UseProgramLook(const QFont& font)
{
    QApplication::setStyle(new ProgramStyle);
    const QPalette palette = LightPalette();
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    for (const char* kind : kThemedWidgetKinds) {
        QApplication::setPalette(palette, kind);
        QApplication::setFont(font, kind);
    }
}

ReturnPressesDefault* ReturnPressesDefault::Instance()
{
    static auto* filter = new ReturnPressesDefault(qApp);
    return filter;
}

bool ReturnPressesDefault::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !IsReturn(*static_cast<QKeyEvent*>(event)))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
        return false;
    // The dialog's own key handling presses its default button.
    const auto* key = static_cast<QKeyEvent*>(event);
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(widget->window(), &copy);
    return true;
}

} // namespace qtscreen
