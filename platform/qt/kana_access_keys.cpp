#include "platform/qt/kana_access_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace qtscreen {

namespace {

constexpr const char* kKanaProperty = "kanaAccessKey";

// A kana compares in its compatibility form, so that the half-width kana of the labels and a
// full-width one typed through an input method are the same key.
QString Comparable(const QString& kana)
{
    return kana.normalized(QString::NormalizationForm_KC);
}

// The kana that the key types, or an empty text for a key that types none.
QString Typed(const QKeyEvent& key)
{
    QString text = key.text();
    if (text.isEmpty() && key.key() > 0x7F && key.key() <= 0xFFFF)
        text = QChar(key.key());
    return text.size() == 1 ? Comparable(text) : QString();
}

bool Answers(const QObject* target, const QString& typed)
{
    const QVariant kana = target->property(kKanaProperty);
    return kana.isValid() && kana.toString() == typed;
}

QAction* ActionFor(const QList<QAction*>& actions, const QString& typed)
{
    for (QAction* action : actions)
        if (action->isVisible() && action->isEnabled() && Answers(action, typed))
            return action;
    return nullptr;
}

// Alt and a kana in a window: what the letter's mnemonic would do. False when nothing answers.
bool ActInWindow(QWidget* window, const QString& typed, bool act)
{
    if (auto* frame = qobject_cast<QMainWindow*>(window); frame && frame->menuWidget()) {
        QMenuBar* bar = frame->menuBar();
        if (QAction* menu = ActionFor(bar->actions(), typed)) {
            if (act)
                bar->setActiveAction(menu);
            return true;
        }
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (buddy != nullptr && label->isVisible() && buddy->isEnabled() && Answers(label, typed)) {
            if (act)
                buddy->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && Answers(button, typed)) {
            if (act) {
                button->setFocus(Qt::ShortcutFocusReason);
                button->click();
            }
            return true;
        }
    }
    return false;
}

} // namespace

void SetKanaAccessKey(QObject* target, const QString& kana)
{
    target->setProperty(kKanaProperty, kana.isEmpty() ? QVariant() : QVariant(Comparable(kana)));
}

KanaAccessKeys* KanaAccessKeys::Instance()
{
    static auto* filter = new KanaAccessKeys(qApp);
    return filter;
}

bool KanaAccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget == nullptr)
        return false;
    const QString typed = Typed(*key);
    if (typed.isEmpty())
        return false;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QAction* item = key->modifiers() == Qt::NoModifier ? ActionFor(menu->actions(), typed) : nullptr;
        if (item == nullptr || !press)
            return false;
        // The menu picks its active item on Return, as on the letter: a command runs and the
        // menus close, a submenu opens.
        menu->setActiveAction(item);
        QKeyEvent pick(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &pick);
        return true;
    }
    if (key->modifiers() != Qt::AltModifier || !ActInWindow(widget->window(), typed, press))
        return false;
    // Taken before any shortcut, so that the key press itself comes here.
    key->accept();
    return true;
}

} // namespace qtscreen
