#include "platform/qt/dialog_controls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

// The icon controls of the old platform show a 32 by 32 picture and size themselves to it.
constexpr int kIconSize = 32;

// A check box that does not change its own state: the program sets it (BS_CHECKBOX).
class ManualCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

bool IsEditableCombo(const Control& control)
{
    return control.controlClass == ui::ControlClass::ComboBox && (control.style & 0x3) == ui::CBS_DROPDOWN;
}

QPixmap IconPixmap(std::span<const ui::IconResource> icons, int iconId)
{
    for (const ui::IconResource& icon : icons) {
        if (icon.id != iconId)
            continue;
        QPixmap image;
        image.loadFromData(icon.image.data(), static_cast<uint>(icon.image.size()), "ICO");
        return QIcon(image).pixmap(kIconSize, kIconSize);
    }
    return {};
}

// A typed text with a character that code page 932 lacks reports as empty: the program could not
// use it as a name or a value.
void ReportTyping(QLineEdit* edit, int id, const ControlReports& reports)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [typed = reports.typed, id](const QString& text) {
        typed(id, ToCp932(text).value_or(std::string()));
    });
}

QWidget* MakeButton(QWidget* page, const ui::ControlTemplate& item, const ControlReports& reports)
{
    const int id = item.id;
    switch (item.style & ui::BS_TYPEMASK) {
    case ui::BS_AUTOCHECKBOX:
    case ui::BS_CHECKBOX: {
        QCheckBox* box =
            (item.style & ui::BS_TYPEMASK) == ui::BS_AUTOCHECKBOX ? new QCheckBox(page) : new ManualCheckBox(page);
        QObject::connect(box, &QCheckBox::clicked, box, [clicked = reports.clicked, id] { clicked(id); });
        return box;
    }
    default: {
        auto* button = new QPushButton(page);
        button->setDefault((item.style & ui::BS_TYPEMASK) == ui::BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked, button, [clicked = reports.clicked, id] { clicked(id); });
        return button;
    }
    }
}

QWidget* MakeCombo(QWidget* page, const ui::ControlTemplate& item, const ControlReports& reports)
{
    auto* combo = new QComboBox(page);
    combo->setEditable((item.style & 0x3) == ui::CBS_DROPDOWN);
    const int id = item.id;
    // Only the user's choice reports, as on the platform; the program's own selection does not.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [selected = reports.selected, id](int index) { selected(id, index); });
    if (QLineEdit* edit = combo->lineEdit())
        ReportTyping(edit, id, reports);
    // The closed list tells what its chosen entry tells in the open one.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo](int index) { combo->setToolTip(combo->itemData(index, Qt::ToolTipRole).toString()); });
    return combo;
}

QWidget* MakeList(QWidget* page, const ui::ControlTemplate& item, const ControlReports& reports)
{
    auto* list = new QListWidget(page);
    list->setFrameShape((item.style & ui::WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    // The program's own changes block the list's signals, so these are the user's.
    const int id = item.id;
    QObject::connect(list, &QListWidget::currentRowChanged, list, [selected = reports.selected, id](int row) {
        if (row >= 0)
            selected(id, row);
    });
    if (item.style & ui::LBS_NOTIFY) {
        QObject::connect(list, &QListWidget::itemActivated, list,
                         [doubleClicked = reports.doubleClicked, id] { doubleClicked(id); });
    }
    return list;
}

QWidget* MakeWidget(QWidget* page, const ui::ControlTemplate& item, std::span<const ui::IconResource> icons,
                    const ControlReports& reports)
{
    switch (item.controlClass) {
    case ui::ControlClass::Button:
        return MakeButton(page, item, reports);
    case ui::ControlClass::Static: {
        auto* label = new QLabel(page);
        if ((item.style & ui::SS_TYPEMASK) == ui::SS_ICON) {
            label->setPixmap(IconPixmap(icons, item.iconId));
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        return label;
    }
    case ui::ControlClass::Edit: {
        auto* edit = new QLineEdit(page);
        ReportTyping(edit, item.id, reports);
        return edit;
    }
    case ui::ControlClass::ListBox:
        return MakeList(page, item, reports);
    case ui::ControlClass::ComboBox:
        return MakeCombo(page, item, reports);
    }
    return new QWidget(page);
}

// The text, or, when it is wider than width, its start, an ellipsis and its last path element
// (from the last backslash on): as much of the start as fits. A text whose last element alone does
// not fit is shortened in the middle.
QString ShortenKeepingName(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const qsizetype separator = text.lastIndexOf(u'\\');
    const QString name = text.mid(separator);
    if (separator <= 0 || metrics.horizontalAdvance(ellipsis + name) > width)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    qsizetype keep = separator;
    while (keep > 0 && metrics.horizontalAdvance(text.left(keep) + ellipsis + name) > width)
        --keep;
    return text.left(keep) + ellipsis + name;
}

// The static text that labels a control: the nearest one with a text that ends above it, over
// the same columns, or ends to its left, on the same rows; nothing when there is none.
const ui::ControlTemplate* LabelOf(const ui::DialogTemplate& dialog, const ui::ControlTemplate& item)
{
    const ui::ControlTemplate* label = nullptr;
    int nearest = 0;
    for (const ui::ControlTemplate& other : dialog.controls) {
        if (other.controlClass != ui::ControlClass::Static || other.text.empty() ||
            (other.style & ui::SS_TYPEMASK) == ui::SS_ICON)
            continue;
        const bool sameColumns = other.x < item.x + item.cx && item.x < other.x + other.cx;
        const bool sameRows = other.y < item.y + item.cy && item.y < other.y + other.cy;
        int distance = -1;
        if (sameColumns && other.y + other.cy <= item.y)
            distance = item.y - (other.y + other.cy);
        else if (sameRows && other.x + other.cx <= item.x)
            distance = item.x - (other.x + other.cx);
        if (distance >= 0 && (label == nullptr || distance < nearest)) {
            label = &other;
            nearest = distance;
        }
    }
    return label;
}

// A static's text; a one-line static shortens it (ShortenKeepingName). A text the program changes
// on a window on screen (the progress of an operation) is announced to a screen reader, which does
// not watch a label that has no focus.
void SetStaticText(const Control& control, std::string_view text)
{
    auto* label = static_cast<QLabel*>(control.widget);
    if (control.mnemonics || !control.oneLine) {
        label->setText(control.mnemonics ? ToMnemonicLabel(text) : ToLiteralLabel(text, false));
    } else {
        const QString whole = ToLiteralLabel(text, false);
        const QString shown = ShortenKeepingName(whole, label->fontMetrics(), label->contentsRect().width());
        const bool shortened = shown != whole;
        // A screen reader reads the whole text, as the tooltip shows it.
        label->setToolTip(shortened ? whole : QString());
        label->setAccessibleName(shortened ? whole : QString());
        label->setText(shown);
    }
    if (label->isVisible()) {
        QAccessibleEvent changed(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void Place(Control& control, const ui::ControlTemplate& item, const DialogUnits& units)
{
    QWidget* widget = control.widget;
    const QRect area = units.ToPixels(item.x, item.y, item.cx, item.cy);
    if (control.controlClass == ui::ControlClass::ComboBox) {
        // The template's height is that of the field with its dropped list; the field itself is
        // as high as the font makes it, and the list shows the items that fit in the rest.
        auto* combo = static_cast<QComboBox*>(widget);
        const int field = combo->sizeHint().height();
        const int itemHeight = std::max(1, combo->fontMetrics().height() + 2);
        combo->setMaxVisibleItems(std::max(1, (area.height() - field) / itemHeight));
        widget->setGeometry(area.x(), area.y(), area.width(), field);
    } else if (control.controlClass == ui::ControlClass::Static && (item.style & ui::SS_TYPEMASK) == ui::SS_ICON) {
        widget->setGeometry(area.x(), area.y(), kIconSize, kIconSize);
    } else {
        widget->setGeometry(area);
    }
}

} // namespace

DialogControls::DialogControls(QWidget* page, const ui::DialogTemplate& dialog, const DialogUnits& units,
                               std::span<const ui::IconResource> icons, const ControlReports& reports)
{
    controls_.reserve(dialog.controls.size());
    for (const ui::ControlTemplate& item : dialog.controls) {
        Control control;
        control.id = item.id;
        control.controlClass = item.controlClass;
        control.style = item.style;
        control.widget = MakeWidget(page, item, icons, reports);
        control.mnemonics = item.controlClass == ui::ControlClass::Button ||
                            (item.controlClass == ui::ControlClass::Static && (item.style & ui::SS_NOPREFIX) == 0);
        control.widget->setObjectName(QString::number(item.id));
        if ((item.style & ui::WS_TABSTOP) == 0 && control.widget->focusPolicy() != Qt::NoFocus)
            control.widget->setFocusPolicy(Qt::ClickFocus);
        control.widget->setEnabled((item.style & ui::WS_DISABLED) == 0);
        Place(control, item, units);
        if (auto* label = qobject_cast<QLabel*>(control.widget);
            label && (item.style & ui::SS_TYPEMASK) != ui::SS_ICON) {
            control.oneLine = label->height() < 2 * label->fontMetrics().height();
            label->setWordWrap(!control.oneLine);
        }
        controls_.push_back(std::move(control));
    }
    // A static's access key moves the focus to the next control after it that is not a static,
    // as on the platform; a static with no such control takes no access key, so a text the
    // program writes there (a path with '&') shows as it is.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        Control& control = controls_[i];
        if (control.controlClass != ui::ControlClass::Static || !control.mnemonics)
            continue;
        const auto buddy =
            std::find_if(controls_.begin() + static_cast<std::ptrdiff_t>(i) + 1, controls_.end(),
                         [](const Control& next) { return next.controlClass != ui::ControlClass::Static; });
        control.mnemonics = buddy != controls_.end();
        if (control.mnemonics)
            static_cast<QLabel*>(control.widget)->setBuddy(buddy->widget);
    }
    // A list has no text of its own for a screen reader to name it by; its label gives one, read
    // without the '&' that marks its access key ("Dri&ves:" is "Drives:").
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (!qobject_cast<QComboBox*>(controls_[i].widget))
            continue;
        if (const ui::ControlTemplate* label = LabelOf(dialog, dialog.controls[i])) {
            const QString marked = ToMnemonicLabel(label->text);
            QString name;
            for (qsizetype at = 0; at < marked.size(); ++at) {
                if (marked[at] == u'&' && at + 1 < marked.size())
                    ++at;
                name += marked[at];
            }
            controls_[i].widget->setAccessibleName(name);
        }
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        SetText(controls_[i], dialog.controls[i].text);
        // Hidden until shown: a control without the visible style stays hidden with its window.
        controls_[i].widget->setVisible((dialog.controls[i].style & ui::WS_VISIBLE) != 0);
    }
}

Control* DialogControls::Find(int id)
{
    for (Control& control : controls_)
        if (control.id == id)
            return &control;
    return nullptr;
}

void DialogControls::SetText(Control& control, std::string_view text)
{
    QWidget* widget = control.widget;
    switch (control.controlClass) {
    case ui::ControlClass::Button:
        static_cast<QAbstractButton*>(widget)->setText(ToMnemonicLabel(text));
        break;
    case ui::ControlClass::Static:
        if ((control.style & ui::SS_TYPEMASK) != ui::SS_ICON)
            SetStaticText(control, text);
        break;
    case ui::ControlClass::Edit:
        static_cast<QLineEdit*>(widget)->setText(ToQString(text));
        break;
    case ui::ControlClass::ComboBox:
        if (IsEditableCombo(control))
            static_cast<QComboBox*>(widget)->setEditText(ToQString(text));
        break;
    case ui::ControlClass::ListBox:
        break;
    }
}

void DialogControls::SetCheck(Control& control, int state)
{
    if (auto* box = qobject_cast<QCheckBox*>(control.widget))
        box->setChecked(state != 0);
}

void DialogControls::InsertItem(Control& control, int index, std::string_view text)
{
    if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
        combo->insertItem(index, ToQString(text));
        // Inserting into an empty list must not select: the platform's lists start with none.
        if (combo->count() == 1)
            combo->setCurrentIndex(-1);
    }
    if (auto* list = qobject_cast<QListWidget*>(control.widget)) {
        const QSignalBlocker quiet(list);
        list->insertItem(index, ToQString(text));
    }
}

void DialogControls::SetItemTip(Control& control, int index, std::string_view tip, bool fixedDrive)
{
    if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
        combo->setItemData(index, ToQString(tip), Qt::ToolTipRole);
        if (fixedDrive)
            combo->setItemIcon(index, combo->style()->standardIcon(QStyle::SP_DriveHDIcon));
        if (combo->currentIndex() == index)
            combo->setToolTip(ToQString(tip));
    }
    if (auto* list = qobject_cast<QListWidget*>(control.widget)) {
        if (QListWidgetItem* item = list->item(index))
            item->setToolTip(ToQString(tip));
    }
}

void DialogControls::ClearItems(Control& control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control.widget))
        combo->clear();
    if (auto* list = qobject_cast<QListWidget*>(control.widget)) {
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

void DialogControls::SetSelection(Control& control, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(control.widget))
        combo->setCurrentIndex(index);
    if (auto* list = qobject_cast<QListWidget*>(control.widget)) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(index);
    }
}

} // namespace qtscreen
