#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "res/program_resources.h"
#include "tests/support/qt_harness.h"

// Every dialog template of the program, built by the Qt screen: the kinds, ids, places, sizes and
// visibility of the controls in template order (which is also the tab order), as the program's
// dialogs are drawn up in dialog units, and each dialog's caption and size.

namespace qtscreen::test {
namespace {

enum class Kind { Push, DefaultPush, Check, Text, Icon, Combo, List, Edit };

struct ControlRow {
    Kind kind;
    int id;
    int x, y, cx, cy;
    bool visible = true;
};

struct DialogRow {
    int id;
    const char16_t* caption; // null for the form page
    int cx, cy;
    int pointSize;
    bool visibleOnCreation;
    std::vector<ControlRow> controls;
};

const std::vector<DialogRow>& Dialogs() {
    static const std::vector<DialogRow> rows = {
        {100, u"Parvolin のバージョン情報", 217, 55, 10, false,
         {{Kind::Icon, -1, 11, 17, 18, 20},
          {Kind::Text, -1, 44, 5, 119, 8},
          {Kind::Text, -1, 83, 15, 48, 8},
          {Kind::DefaultPush, 1, 176, 4, 32, 14}}},
        {101, nullptr, 107, 97, 10, false,
         {{Kind::Push, 101, 14, 5, 85, 25},
          {Kind::Push, 102, 14, 35, 85, 25},
          {Kind::Push, 120, 14, 65, 85, 25}}},
        {102, u"処理中...", 179, 36, 10, true,
         {{Kind::Push, 2, 134, 20, 40, 14},
          {Kind::Text, 131, 5, 5, 170, 10},
          {Kind::Text, 132, 10, 20, 120, 10}}},
        {103, u"ｺﾋﾟｰ先の指定", 185, 90, 10, false,
         {{Kind::DefaultPush, 1, 130, 56, 50, 14},
          {Kind::Push, 2, 130, 74, 50, 14},
          {Kind::Check, 103, 10, 5, 150, 10},
          {Kind::Check, 104, 20, 17, 90, 10},
          {Kind::Check, 115, 20, 28, 131, 10},
          {Kind::Check, 105, 10, 40, 171, 10},
          {Kind::Combo, 107, 51, 72, 34, 55},
          {Kind::Text, 108, 24, 60, 83, 8}}},
        {104, u"復元もとの指定", 183, 54, 10, false,
         {{Kind::Text, -1, 9, 7, 170, 8},
          {Kind::DefaultPush, 1, 128, 20, 50, 14},
          {Kind::Push, 2, 128, 37, 50, 14},
          {Kind::Combo, 109, 56, 26, 36, 48}}},
        {105, u"削除中...", 102, 35, 10, true,
         {{Kind::Push, 125, 54, 20, 42, 12},
          {Kind::Text, 131, 10, 5, 85, 10}}},
        {1536, u"復元先ディレクトリ", 104, 144, 8, false,
         {{Kind::DefaultPush, 1, 4, 124, 44, 14},
          {Kind::Push, 2, 52, 124, 44, 14},
          {Kind::Text, -1, 4, 4, 92, 9},
          {Kind::Text, 1088, 4, 16, 92, 9},
          {Kind::List, 1121, 4, 28, 92, 68},
          {Kind::Text, 1091, 4, 96, 92, 9},
          {Kind::Combo, 1137, 4, 108, 92, 68},
          {Kind::Push, 1038, 132, 4, 50, 12, false},
          {Kind::Text, 1090, 180, 4, 76, 9, false},
          {Kind::Edit, 1152, 132, 16, 90, 12, false},
          {Kind::List, 1120, 132, 28, 90, 9, false},
          {Kind::Check, 1040, 132, 36, 63, 12, false},
          {Kind::Text, 1089, 132, 48, 90, 9, false},
          {Kind::Combo, 1136, 132, 60, 90, 36, false}}},
        {1537, u"ディスクのセット", 201, 64, 10, false,
         {{Kind::Text, -1, 13, 8, 177, 8},
          {Kind::DefaultPush, 1, 40, 45, 50, 14},
          {Kind::Push, 2, 115, 45, 50, 14},
          {Kind::Combo, 112, 45, 20, 36, 48},
          {Kind::Push, 111, 100, 20, 65, 14}}},
        {1538, u"ｺﾋﾟｰﾊﾟﾗﾒｰﾀの指定", 185, 90, 10, false,
         {{Kind::DefaultPush, 1, 130, 55, 50, 14},
          {Kind::Push, 2, 130, 74, 50, 14},
          {Kind::Check, 113, 10, 7, 150, 10},
          {Kind::Check, 114, 20, 19, 90, 10},
          {Kind::Combo, 117, 51, 72, 34, 55},
          {Kind::Text, 108, 24, 60, 83, 8},
          {Kind::Check, 116, 20, 30, 131, 10},
          {Kind::Check, 118, 10, 42, 172, 10}}},
    };
    return rows;
}

// Base units measured here from the named Japanese family, independently of the screen.
struct Units {
    explicit Units(int pointSize) {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPointSize(pointSize);
        const QFontMetrics metrics(font);
        x = (metrics.horizontalAdvance(
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
        y = metrics.height();
    }
    int X(int units) const { return (units * x + 2) / 4; }
    int Y(int units) const { return (units * y + 4) / 8; }
    int x;
    int y;
};

// In a dialog without a default button, a push button with the focus acts as the default one
// while it has it, as on the platform; so there any push button may report itself default.
bool HasKind(QWidget* widget, Kind kind, bool dialogHasDefault) {
    switch (kind) {
    case Kind::Push: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && (!button->isDefault() || !dialogHasDefault);
    }
    case Kind::DefaultPush: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && button->isDefault();
    }
    case Kind::Check: return qobject_cast<QCheckBox*>(widget) != nullptr;
    case Kind::Text: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && label->pixmap().isNull();
    }
    case Kind::Icon: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && !label->pixmap().isNull();
    }
    case Kind::Combo: return qobject_cast<QComboBox*>(widget) != nullptr;
    case Kind::List: return qobject_cast<QListWidget*>(widget) != nullptr;
    case Kind::Edit: return qobject_cast<QLineEdit*>(widget) != nullptr;
    }
    return false;
}

int argc = 0;
constexpr ui::HWND kFrame = 1;
constexpr ui::HWND kDialog = 2;

TEST(TemplateGeometry, EveryTemplateBuildsItsControlsWhereItsDialogUnitsPutThem) {
    for (const DialogRow& row : Dialogs()) {
        SCOPED_TRACE(testing::Message() << "template " << row.id);
        QtScreen screen(argc, nullptr);
        RecordingSink sink;
        screen.Connect(sink);
        screen.CreateFrameWindow(kFrame, ProgramFrame());
        screen.CreateDialogWindow(kDialog, ProgramDialog(row.id), kFrame);
        QWidget* dialog = screen.Widget(kDialog);
        ASSERT_NE(dialog, nullptr);

        const Units units(row.pointSize);
        EXPECT_EQ(QFontInfo(dialog->font()).family(), QStringLiteral("IPAGothic"));
        const QSize size(units.X(row.cx), units.Y(row.cy));
        EXPECT_EQ(dialog->isVisible(), row.visibleOnCreation);
        if (row.caption != nullptr) {
            EXPECT_EQ(dialog->size(), size);
            // Caption, window menu and a modal frame: a close button, no sizing, no boxes.
            const Qt::WindowFlags flags = dialog->windowFlags();
            EXPECT_TRUE(flags & Qt::WindowTitleHint);
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            EXPECT_TRUE(dialog->isWindow());
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf16(row.caption));
            EXPECT_EQ(dialog->parentWidget(), nullptr) << "a dialog must have no Qt parent";
        } else {
            // The form fills the main window's client area, and the whole form fits in it.
            auto* frame = static_cast<QMainWindow*>(screen.Widget(kFrame));
            EXPECT_EQ(frame->centralWidget(), dialog);
            ASSERT_TRUE(ShowAndActivate(frame));
            EXPECT_GE(dialog->width(), size.width());
            EXPECT_GE(dialog->height(), size.height());
        }

        const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        std::vector<QWidget*> controls;
        for (QWidget* child : children)
            if (!child->objectName().isEmpty()) controls.push_back(child);
        ASSERT_EQ(controls.size(), row.controls.size());
        const bool hasDefault = std::any_of(row.controls.begin(), row.controls.end(),
                                            [](const ControlRow& c) { return c.kind == Kind::DefaultPush; });
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlRow& expected = row.controls[i];
            QWidget* control = controls[i];
            SCOPED_TRACE(testing::Message() << "control " << i << " id " << expected.id);
            EXPECT_EQ(control->objectName(), QString::number(expected.id));
            EXPECT_TRUE(HasKind(control, expected.kind, hasDefault));
            EXPECT_EQ(control->pos(), QPoint(units.X(expected.x), units.Y(expected.y)));
            EXPECT_EQ(!control->isHidden(), expected.visible);
            if (expected.kind == Kind::Combo) {
                // The field is as high as its font; the rest of the height is the dropped list's.
                EXPECT_EQ(control->width(), units.X(expected.cx));
                EXPECT_LT(control->height(), units.Y(expected.cy));
            } else if (expected.kind == Kind::Icon) {
                EXPECT_EQ(control->size(), QSize(32, 32));
            } else {
                EXPECT_EQ(control->size(), QSize(units.X(expected.cx), units.Y(expected.cy)));
            }
        }
        // The tab order is the template order.
        QWidget* first = nullptr;
        for (QWidget* control : controls)
            if (control->focusPolicy() & Qt::TabFocus) { first = control; break; }
        if (first != nullptr) {
            QWidget* at = first;
            for (QWidget* control : controls) {
                if (!(control->focusPolicy() & Qt::TabFocus)) continue;
                EXPECT_EQ(at, control);
                at = at->nextInFocusChain();
                while (at != first && !(at->focusPolicy() & Qt::TabFocus)) at = at->nextInFocusChain();
            }
        }
    }
}

// What a template's statics and lists give a reader: every static shows its whole template text
// within its control (one line where it is one line high), each drop-down list is named after its
// label, and a screen reader meets the controls in template order.
TEST(TemplateGeometry, StaticsShowTheirWholeTextListsAreNamedAndReadInTemplateOrder) {
    const std::map<std::pair<int, int>, std::u16string> names = {
        {{103, 107}, u"ｺﾋﾟｰ先ﾒﾃﾞｨｱのﾄﾞﾗｲﾌﾞ"},
        {{1538, 117}, u"ｺﾋﾟｰ先ﾒﾃﾞｨｱのﾄﾞﾗｲﾌﾞ"},
        {{104, 109}, u"復元もとﾄﾞﾗｲﾌﾞを指定して下さい。"},
        {{1537, 112}, u"指定のﾄﾞﾗｲﾌﾞにﾃﾞｨｽｸをｾｯﾄしてください。"},
        {{1536, 1137}, u"ドライブ(V):"},
        {{1536, 1136}, u"ファイルの種類(T):"},
    };
    for (const ui::DialogTemplate& dialog : res::ProgramResources().dialogs) {
        SCOPED_TRACE(testing::Message() << "template " << dialog.id);
        QtScreen screen(argc, nullptr);
        RecordingSink sink;
        screen.Connect(sink);
        screen.CreateFrameWindow(kFrame, ProgramFrame());
        screen.CreateDialogWindow(kDialog, dialog, kFrame);
        QWidget* window = screen.Widget(kDialog);
        std::vector<QWidget*> controls;
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->objectName().isEmpty()) controls.push_back(child);
        ASSERT_EQ(controls.size(), dialog.controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ui::ControlTemplate& item = dialog.controls[i];
            SCOPED_TRACE(testing::Message() << "control " << item.id);
            if (auto* label = qobject_cast<QLabel*>(controls[i]); label && label->pixmap().isNull()) {
                const QString shown = QString(label->text()).remove(u'&');
                EXPECT_TRUE(label->toolTip().isEmpty()) << "shortened: " << shown.toStdString();
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << shown.toStdString();
                } else {
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width())
                        << shown.toStdString();
                }
            }
            if (qobject_cast<QComboBox*>(controls[i]) != nullptr) {
                const auto name = names.find({dialog.id, item.id});
                ASSERT_NE(name, names.end()) << "a list with no expected name";
                EXPECT_EQ(controls[i]->accessibleName(), QString::fromStdU16String(name->second));
            }
        }
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(window);
        ASSERT_NE(reader, nullptr);
        std::vector<QObject*> read;
        for (int i = 0; i < reader->childCount(); ++i) read.push_back(reader->child(i)->object());
        EXPECT_EQ(read, std::vector<QObject*>(controls.begin(), controls.end()));
    }
}

} // namespace
} // namespace qtscreen::test
