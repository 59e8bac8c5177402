/*
 * Gives marked combo boxes an accessible interface that takes its name from a label. Marking a
 * list sets a property on it and, the first time, installs a factory with Qt; the factory later
 * reads that property when Qt asks for an object's interface. Qt keeps the interface it first
 * makes for an object, so a list must be marked before that.
 */
#include "platform/qt/list_accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace qtscreen {

namespace {

constexpr const char* kNamedByLabel = "namedByLabel";

// A label's text as read aloud: without its access-key marks.
QString Spoken(const QLabel& label)
{
    QString text = label.text();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the ampersand and copies what follows, so "(&C)" gives "(C)" and "&&" gives "&"; a
        // lone one at the end stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

class NamedList : public QAccessibleWidget {
public:
    explicit NamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* list = static_cast<const QComboBox*>(widget());
        if (kind == QAccessible::Value)
            return list->currentText();
        if (kind == QAccessible::Name) {
            // The label may sit anywhere in the list's window; without one, the base class names
            // the list.
            for (const QLabel* label : list->window()->findChildren<QLabel*>())
                if (label->buddy() == list)
                    return Spoken(*label);
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = static_cast<const QComboBox*>(widget())->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* NamedListFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QComboBox") && object->property(kNamedByLabel).toBool())
        return new NamedList(static_cast<QComboBox*>(object));
    // Null lets Qt go on to its other factories, so unmarked combo boxes keep their usual
    // interface.
    return nullptr;
}

} // namespace

void NameListByItsLabel(QComboBox* list)
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(NamedListFactory);
        installed = true;
    }
    list->setProperty(kNamedByLabel, true);
}

} // namespace qtscreen
