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
#include <vector>

#include "platform/qt/screen_text.h"
#include "res/program_resources.h"
#include "tests/support/qt_harness.h"

// Every dialog template of the program, built by the Qt screen: the kinds, ids, places, sizes and
// visibility of the controls in template order (which is also the tab order), as the compiled
// templates give them in dialog units, and each dialog's caption and size.

namespace qtscreen::test {
namespace {

enum class Kind { Push, DefaultPush, Check, Text, Icon, Combo, List, Edit };

// What a template's control is, from its class and style.
Kind KindOf(const ui::ControlTemplate& control)
{
    switch (control.controlClass) {
    case ui::ControlClass::Button:
        switch (control.style & ui::BS_TYPEMASK) {
        case ui::BS_DEFPUSHBUTTON:
            return Kind::DefaultPush;
        case ui::BS_PUSHBUTTON:
            return Kind::Push;
        default:
            return Kind::Check;
        }
    case ui::ControlClass::Static:
        return (control.style & ui::SS_TYPEMASK) == ui::SS_ICON ? Kind::Icon : Kind::Text;
    case ui::ControlClass::ComboBox:
        return Kind::Combo;
    case ui::ControlClass::ListBox:
        return Kind::List;
    case ui::ControlClass::Edit:
        return Kind::Edit;
    }
    return Kind::Text;
}

// Base units measured here from the named Japanese family, independently of the screen.
struct Units {
    explicit Units(int pointSize)
    {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPointSize(pointSize);
        const QFontMetrics metrics(font);
        x = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) /
            52;
        y = metrics.height();
    }
    int X(int units) const { return (units * x + 2) / 4; }
    int Y(int units) const { return (units * y + 4) / 8; }
    int x;
    int y;
};

// In a dialog without a default button, a push button with the focus acts as the default one
// while it has it, as on the platform; so there any push button may report itself default.
bool HasKind(QWidget* widget, Kind kind, bool dialogHasDefault)
{
    switch (kind) {
    case Kind::Push: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && (!button->isDefault() || !dialogHasDefault);
    }
    case Kind::DefaultPush: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && button->isDefault();
    }
    case Kind::Check:
        return qobject_cast<QCheckBox*>(widget) != nullptr;
    case Kind::Text: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && label->pixmap().isNull();
    }
    case Kind::Icon: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && !label->pixmap().isNull();
    }
    case Kind::Combo:
        return qobject_cast<QComboBox*>(widget) != nullptr;
    case Kind::List:
        return qobject_cast<QListWidget*>(widget) != nullptr;
    case Kind::Edit:
        return qobject_cast<QLineEdit*>(widget) != nullptr;
    }
    return false;
}

// A template built by a Qt screen of its own (over a frame), and its controls in template order.
struct BuiltTemplate {
    explicit BuiltTemplate(const ui::DialogTemplate& dialog) : screen(noArguments, nullptr)
    {
        screen.Connect(sink);
        screen.CreateFrameWindow(kFrame, ProgramFrame());
        screen.CreateDialogWindow(kDialog, dialog, kFrame);
        window = screen.Widget(kDialog);
        if (window != nullptr)
            for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->objectName().isEmpty())
                    controls.push_back(child);
    }
    QtScreen screen;
    RecordingSink sink;
    QWidget* window = nullptr;
    std::vector<QWidget*> controls;
};

// The templates' places and sizes are the compiled resources', written once in the resource
// script; here the Qt screen must put every control where its dialog units say.
TEST(TemplateGeometry, EveryTemplateBuildsItsControlsWhereItsDialogUnitsPutThem)
{
    for (const ui::DialogTemplate& row : res::ProgramResources().dialogs) {
        SCOPED_TRACE(testing::Message() << "template " << row.id);
        BuiltTemplate built(row);
        QWidget* dialog = built.window;
        ASSERT_NE(dialog, nullptr);

        const Units units(row.fontSize);
        EXPECT_EQ(QFontInfo(dialog->font()).family(), QStringLiteral("IPAGothic"));
        const QSize size(units.X(row.cx), units.Y(row.cy));
        EXPECT_EQ(dialog->isVisible(), (row.style & ui::WS_VISIBLE) != 0);
        if (!row.caption.empty()) {
            EXPECT_EQ(dialog->size(), size);
            // Caption, window menu and a modal frame: a close button, no sizing, no boxes.
            const Qt::WindowFlags flags = dialog->windowFlags();
            EXPECT_TRUE(flags & Qt::WindowTitleHint);
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            EXPECT_TRUE(dialog->isWindow());
            EXPECT_EQ(dialog->windowTitle(), ToQString(row.caption));
            EXPECT_EQ(dialog->parentWidget(), nullptr) << "a dialog must have no Qt parent";
        } else {
            // The form fills the main window's client area, and the whole form fits in it.
            auto* frame = static_cast<QMainWindow*>(built.screen.Widget(kFrame));
            EXPECT_EQ(frame->centralWidget(), dialog);
            ASSERT_TRUE(ShowAndActivate(frame));
            EXPECT_GE(dialog->width(), size.width());
            EXPECT_GE(dialog->height(), size.height());
        }

        const std::vector<QWidget*>& controls = built.controls;
        ASSERT_EQ(controls.size(), row.controls.size());
        const bool hasDefault = std::any_of(row.controls.begin(), row.controls.end(), [](const ui::ControlTemplate& c) {
            return KindOf(c) == Kind::DefaultPush;
        });
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ui::ControlTemplate& expected = row.controls[i];
            const Kind kind = KindOf(expected);
            QWidget* control = controls[i];
            SCOPED_TRACE(testing::Message() << "control " << i << " id " << expected.id);
            EXPECT_EQ(control->objectName(), QString::number(expected.id));
            EXPECT_TRUE(HasKind(control, kind, hasDefault));
            EXPECT_EQ(control->pos(), QPoint(units.X(expected.x), units.Y(expected.y)));
            EXPECT_EQ(!control->isHidden(), (expected.style & ui::WS_VISIBLE) != 0);
            if (kind == Kind::Combo) {
                // The field is as high as its font; the rest of the height is the dropped list's.
                EXPECT_EQ(control->width(), units.X(expected.cx));
                EXPECT_LT(control->height(), units.Y(expected.cy));
            } else if (kind == Kind::Icon) {
                EXPECT_EQ(control->size(), QSize(32, 32));
            } else {
                EXPECT_EQ(control->size(), QSize(units.X(expected.cx), units.Y(expected.cy)));
            }
        }
        // The tab order is the template order.
        QWidget* first = nullptr;
        for (QWidget* control : controls)
            if (control->focusPolicy() & Qt::TabFocus) {
                first = control;
                break;
            }
        if (first != nullptr) {
            QWidget* at = first;
            for (QWidget* control : controls) {
                if (!(control->focusPolicy() & Qt::TabFocus))
                    continue;
                EXPECT_EQ(at, control);
                at = at->nextInFocusChain();
                while (at != first && !(at->focusPolicy() & Qt::TabFocus))
                    at = at->nextInFocusChain();
            }
        }
    }
}

// What a template's statics and lists give a reader: every static shows its whole template text
// within its control (one line where it is one line high), each drop-down list is named after its
// label, and a screen reader meets the controls in template order.
TEST(TemplateGeometry, StaticsShowTheirWholeTextListsAreNamedAndReadInTemplateOrder)
{
    const std::map<std::pair<int, int>, std::u16string> names = {
        {{103, 107}, u"ｺﾋﾟｰ先ﾒﾃﾞｨｱのﾄﾞﾗｲﾌﾞ"},
        {{1538, 117}, u"ｺﾋﾟｰ先ﾒﾃﾞｨｱのﾄﾞﾗｲﾌﾞ"},
        {{103, 120}, u"回復用ﾒﾃﾞｨｱの枚数(ｸﾞﾙｰﾌﾟごと)"},
        {{1538, 120}, u"回復用ﾒﾃﾞｨｱの枚数(ｸﾞﾙｰﾌﾟごと)"},
        {{104, 109}, u"復元もとﾄﾞﾗｲﾌﾞを指定して下さい。"},
        {{1537, 112}, u"指定のﾄﾞﾗｲﾌﾞにﾃﾞｨｽｸをｾｯﾄしてください。"},
        {{1536, 1137}, u"ドライブ(V):"},
        {{1536, 1136}, u"ファイルの種類(T):"},
    };
    for (const ui::DialogTemplate& dialog : res::ProgramResources().dialogs) {
        SCOPED_TRACE(testing::Message() << "template " << dialog.id);
        BuiltTemplate built(dialog);
        QWidget* window = built.window;
        ASSERT_NE(window, nullptr);
        const std::vector<QWidget*>& controls = built.controls;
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
        for (int i = 0; i < reader->childCount(); ++i)
            read.push_back(reader->child(i)->object());
        EXPECT_EQ(read, std::vector<QObject*>(controls.begin(), controls.end()));
    }
}

} // namespace
} // namespace qtscreen::test
