/*
 * Builds small dialogs from control tables and checks how they look and how they respond. A test
 * typically makes a RecordingDialog from TestTemplate, drives it through the dialog's own calls or
 * through QTest's mouse and key events, and then reads the result from the Qt widget, which
 * ControlAs fetches by id, or from the log in Commands. The two ways of driving differ: user input
 * is expected to add to Commands, while calls by the program leave it as it is. Dialogs live on
 * the stack of the test body, so they are gone when the fixture counts the windows left over.
 */
#include "platform/template_dialog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <functional>

#include "platform/qt_test_support.hpp"
#include "platform/tab_list_delegate.hpp"

namespace novek {
namespace {

using K = ControlKind;

// A small dialog with one control of each kind, laid out like the program's own.
DialogTemplate TestTemplate() {
    // The order of the controls matters to the tests. Id 804 is given twice, check box first and
    // panel second, and calls by id must find the check box. The frames 810 and 804 stand after
    // controls that lie inside them, so their stacking can't simply follow this order. The labels
    // 1006 to 1008 come last, so a search for the next focusable control has to wrap round to id
    // 1. Changing a position, a size or a TextLimit here changes the numbers expected below.
    return DialogTemplate{
        .Name = "TEST",
        .Caption = "Prüfung",
        .X = 10,
        .Y = 20,
        .W = 240,
        .H = 160,
        .Controls =
            {
                {.Id = 1,
                 .Kind = K::DefaultPushButton,
                 .Text = "&OK",
                 .X = 200,
                 .Y = 136,
                 .W = 32,
                 .H = 20},
                {.Id = 2,
                 .Kind = K::PushButton,
                 .Text = "Abbrechen",
                 .X = 160,
                 .Y = 136,
                 .W = 32,
                 .H = 20},
                {.Id = 703,
                 .Kind = K::PushButton,
                 .Text = "&Setup...",
                 .X = 120,
                 .Y = 136,
                 .W = 32,
                 .H = 20},
                {.Id = 804,
                 .Kind = K::CheckBox,
                 .Text = "&Kalender löschen",
                 .X = 12,
                 .Y = 44,
                 .W = 92,
                 .H = 10},
                {.Id = 808,
                 .Kind = K::RadioButton,
                 .Text = "&Zentrieren",
                 .X = 130,
                 .Y = 13,
                 .W = 84,
                 .H = 10},
                {.Id = 809,
                 .Kind = K::RadioButton,
                 .Text = "&Position merken",
                 .X = 130,
                 .Y = 24,
                 .W = 83,
                 .H = 10},
                {.Id = 810,
                 .Kind = K::GroupBox,
                 .Text = "Kalenderdatei",
                 .X = 3,
                 .Y = 3,
                 .W = 120,
                 .H = 64},
                {.Id = 804, .Kind = K::ShadePanel, .X = 8, .Y = 40, .W = 101, .H = 18},
                {.Id = 1001,
                 .Kind = K::Static,
                 .Text = "Datei&name",
                 .X = 13,
                 .Y = 21,
                 .W = 37,
                 .H = 8},
                {.Id = 802, .Kind = K::Edit, .X = 52, .Y = 19, .W = 60, .H = 12, .TextLimit = 5},
                {.Id = 704,
                 .Kind = K::Static,
                 .Text = "Mo & Di",
                 .X = 37,
                 .Y = 70,
                 .W = 150,
                 .H = 8,
                 .Align = TextAlign::Center,
                 .NoPrefix = true},
                {.Id = 701,
                 .Kind = K::ListBox,
                 .X = 8,
                 .Y = 80,
                 .W = 110,
                 .H = 50,
                 .TabStops = true,
                 .EnterOpens = true},
                {.Id = 706,
                 .Kind = K::ListBox,
                 .X = 124,
                 .Y = 80,
                 .W = 110,
                 .H = 32,
                 .Sorted = true},
                {.Id = 609,
                 .Kind = K::ComboBox,
                 .X = 130,
                 .Y = 40,
                 .W = 49,
                 .H = 36,
                 .TextLimit = 6},
                {.Id = 1006,
                 .Kind = K::Static,
                 .Text = "&Tage && Nächte",
                 .X = 130,
                 .Y = 116,
                 .W = 100,
                 .H = 8,
                 .Align = TextAlign::Right},
                // Stands last, yet labels the combo box, as the print
                // dialog's margin label labels its edit.
                {.Id = 1007,
                 .Kind = K::Static,
                 .Text = "&Jahr",
                 .X = 180,
                 .Y = 30,
                 .W = 40,
                 .H = 8,
                 .LabelFor = 609},
                // Names an id the dialog lacks: the next control in tab order.
                {.Id = 1008,
                 .Kind = K::Static,
                 .Text = "&Vorlauf",
                 .X = 180,
                 .Y = 60,
                 .W = 40,
                 .H = 8,
                 .LabelFor = 4711},
            },
    };
}

// Records what reaches the responses; OK and Cancel are refused until allowed.
class RecordingDialog : public TemplateDialog {
public:
    explicit RecordingDialog(const DialogTemplate& tmpl = TestTemplate(), QWidget* parent = nullptr)
        : TemplateDialog(tmpl, parent) {}

    // Pairs of control id and notification code, in the order they arrived. Tests compare the
    // whole vector or its last entry, and clear it between steps to see the effect of one step
    // alone.
    std::vector<std::pair<int, int>> Commands;
    int OkCalls = 0;
    int CancelCalls = 0;
    // The answers that OnOk and OnCancel give. Both start as true, so a test that wants the dialog
    // to stay open must clear the flag first, and must set it again inside a modal run or exec
    // would not return.
    bool AllowOk = true;
    bool AllowCancel = true;

protected:
    void OnCommand(int id, int notification) override { Commands.emplace_back(id, notification); }
    // The call is counted before the answer is given, so a refused attempt counts too: one refusal
    // followed by one acceptance leaves OkCalls at 2.
    bool OnOk() override {
        ++OkCalls;
        return AllowOk;
    }
    bool OnCancel() override {
        ++CancelCalls;
        return AllowCancel;
    }
};

// Gives the widget behind an id as the Qt class W, or null when it is of another class, so tests
// can check the kind of a control by checking for null. With an id used twice it sees only the
// control that Control finds first.
template <typename W>
W* ControlAs(const TemplateDialog& dialog, int id) {
    return qobject_cast<W*>(dialog.Control(id));
}

class TemplateDialogTest : public ::testing::Test {
protected:
    // Runs after the test body has returned and its local dialogs and owner windows are destroyed.
    // A top-level widget still counted here was left behind by the test, and would disturb the
    // focus or the active window of later ones.
    void TearDown() override { EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0); }
};

TEST_F(TemplateDialogTest, ConvertsDialogUnitsByTheFontsBaseUnits) {
    RecordingDialog dialog;
    const QFontMetrics metrics(dialog.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters, unrounded for the geometry and
    // rounded where the old base units are asked for.
    const double bx = QFontMetricsF(dialog.font()).horizontalAdvance(letters) / 52.0;
    // The vertical base unit is taken from the dialog and only bounded here: it may be the font's
    // height or one pixel more. The expected rectangles below are built on this value, so they
    // hold for either.
    const int by = dialog.BaseUnitY();
    ASSERT_EQ(dialog.BaseUnitX(), qRound(bx));
    ASSERT_GE(by, metrics.height());
    ASSERT_LE(by, metrics.height() + 1);
    // Edges are converted, so that controls meeting in the template meet here.
    const auto edgeX = [&](int units) { return qRound(units * bx / 4); };
    const auto edgeY = [&](int units) { return qRound(units * by / 8.0); };
    // Width and height are differences of rounded edges, not rounded sizes. With a vertical base
    // unit of 15, a control at y 44 with 10 units of height runs from 83 (82.5 rounded) to 101
    // (101.25 rounded) and is 18 pixels high, while 10 units rounded alone would give 19.
    const auto px = [&](int x, int y, int w, int h) {
        return QRect(edgeX(x), edgeY(y), edgeX(x + w) - edgeX(x), edgeY(y + h) - edgeY(y));
    };

    EXPECT_EQ(dialog.size(), QSize(edgeX(240), edgeY(160)));
    const QPoint screen = QGuiApplication::primaryScreen()->geometry().topLeft();
    // Without a parent, the template's X and Y count from the top left of the primary screen,
    // which need not be at 0, 0 on a desktop with several screens.
    EXPECT_EQ(dialog.pos(), screen + QPoint(edgeX(10), edgeY(20)));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Prüfung"));

    const struct {
        int Id;
        QRect Expected;
    } cases[] = {
        {1, px(200, 136, 32, 20)},
        {809, px(130, 24, 83, 10)},
        {1001, px(13, 21, 37, 8)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialog.Control(c.Id)->geometry(), c.Expected) << c.Id;
        EXPECT_EQ(dialog.Control(c.Id)->parentWidget(), &dialog) << c.Id;
    }

    // The closed combo box is one line high; the template's height is its list.
    auto* combo = ControlAs<QComboBox>(dialog, 609);
    ASSERT_NE(combo, nullptr);
    // Only the left, top and width of this rectangle enter the comparison. The height expected of
    // the closed box is its own size hint.
    const QRect list = px(130, 40, 49, 90);
    EXPECT_EQ(combo->geometry(),
              QRect(list.x(), list.y(), list.width(), combo->sizeHint().height()));
}

// A list box shows whole lines only: it is as high as its frame and the lines
// that fit into the template's height, the old list boxes' integral height.
TEST_F(TemplateDialogTest, ListBoxesShowWholeLinesOnly) {
    // Stepping one unit at a time brings the room through many different remainders of a line's
    // height, including rooms too low for even one line.
    for (int height = 8; height <= 60; ++height) {
        // A fresh copy for each height, so only list 706 differs from the common template.
        DialogTemplate tmpl = TestTemplate();
        for (ControlTemplate& c : tmpl.Controls) {
            if (c.Id == 706) {
                c.H = height;
            }
        }
        RecordingDialog dialog(tmpl);
        std::vector<std::string> lines;
        for (int i = 1; i <= 31; ++i) {
            lines.push_back("August " + std::to_string(i));
        }
        dialog.ListSetLines(706, lines);
        auto* list = ControlAs<QListView>(dialog, 706);
        ASSERT_NE(list, nullptr);
        // The room is what the template grants, in pixels, and the list may use less of it. Say
        // the base unit and a line are both 16 pixels and the frame takes 2: 60 units give 120
        // pixels, 7 lines fit, and the list is 7 * 16 + 2 = 114 high.
        const QRect room = dialog.UnitsToPixels(124, 80, 110, height);
        const QRect first = list->visualRect(list->model()->index(0, 0));
        ASSERT_GT(first.height(), 0);
        const int viewport = list->viewport()->height();
        EXPECT_EQ(list->geometry().topLeft(), room.topLeft()) << height;
        EXPECT_EQ(list->width(), room.width()) << height;
        EXPECT_EQ(viewport % first.height(), 0) << height << ": " << viewport << " px";
        EXPECT_GE(viewport, first.height()) << height;  // at least one line
        // A list of a single line may be higher than its room. With the same numbers 8 units are
        // 16 pixels, too few for a line and the frame, yet one line is kept and the list is 18
        // high. From two lines on it must stay within the room.
        if (viewport > first.height()) {
            EXPECT_LE(list->height(), room.height()) << height;
        }
        // The space given up is less than one line, otherwise another line would have fitted. In
        // the one-line case the difference can be negative, which passes as well.
        EXPECT_LT(room.height() - list->height(), first.height()) << height;
    }
}

TEST_F(TemplateDialogTest, PlacesItselfInTheOwnersClientArea) {
    QWidget owner;
    owner.setGeometry(200, 100, 400, 300);
    owner.show();
    {
        // The dialog is a child of the owner and lives on the stack, so it has to end before the
        // owner does: a QWidget deletes its remaining children, and deleting a stack object is an
        // error. The inner block settles that order.
        RecordingDialog dialog(TestTemplate(), &owner);
        // A rectangle without size serves to convert a single point: only its top left corner is
        // used, as an offset from the owner's client area, not from its window frame.
        const QPoint offset = dialog.UnitsToPixels(10, 20, 0, 0).topLeft();
        EXPECT_EQ(dialog.pos(), owner.mapToGlobal(offset));
        dialog.MoveTo(120, 80);
        // MoveTo places the outer frame of the window, title bar included, so the result is read
        // from FrameRect and not from the client geometry.
        EXPECT_EQ(dialog.FrameRect().topLeft(), QPoint(120, 80));
        EXPECT_EQ(dialog.FrameRect().size(), dialog.frameGeometry().size());
    }
}

TEST_F(TemplateDialogTest, FirstControlOfAnIdIsTheOneAddressed) {
    RecordingDialog dialog;
    auto* check = ControlAs<QCheckBox>(dialog, 804);
    ASSERT_NE(check, nullptr) << "the check box comes before the panel with its id";

    // Texts passed to the dialog are bytes in Windows-1252, where F6 is "ö", while the widget
    // holds Unicode. The "&" of the access key stays in the text in both directions.
    dialog.SetControlText(804, "Kalender &l\xF6schen");
    EXPECT_EQ(check->text(), QStringLiteral("Kalender &löschen"));
    EXPECT_EQ(dialog.ControlText(804), "Kalender &l\xF6schen");
    dialog.SetChecked(804, true);
    EXPECT_TRUE(check->isChecked());
    dialog.EnableControl(804, false);
    EXPECT_FALSE(check->isEnabled());

    // The panel sharing the id is still there, untouched.
    int panels = 0;
    for (QFrame* frame : dialog.findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        // findChildren also returns classes derived from QFrame, such as QLabel and QListView.
        // Comparing the meta object leaves only plain frames, and the shape then picks out the
        // panel.
        if (frame->metaObject() == &QFrame::staticMetaObject &&
            frame->frameShape() == QFrame::Panel) {
            ++panels;
            EXPECT_TRUE(frame->isEnabled());
            EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
        }
    }
    EXPECT_EQ(panels, 1);
}

// A call on a control that the template lacks, or on one of another kind,
// is a mistake in the calling code: the builds that run the tests stop at it
// and name the control.
TEST_F(TemplateDialogTest, UnknownIdsAndWrongKindsStopTheProgram) {
#if defined(NDEBUG) && !defined(_GLIBCXX_ASSERTIONS)
    GTEST_SKIP() << "a release build passes over such calls";
#else
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The dialog is made once and used by all the cases. A death test runs its statement in a
    // child process, so a call that stops the program there leaves this dialog as it was for the
    // next case and for the calls after the loop.
    RecordingDialog dialog;
    const struct {
        const char* Name;
        std::function<void()> Call;
        const char* Message;
    } cases[] = {
        {"unknown id", [&] { dialog.SetControlText(4711, "nothing"); },
         "SetText: TEST has no control 4711"},
        {"unknown id, looked up", [&] { dialog.Control(4711); },
         "Control: TEST has no control 4711"},
        {"an edit as a list", [&] { dialog.ListAdd(802, "not a list"); },
         "ListAdd: TEST has another kind of control 802"},
        {"a list as a text", [&] { dialog.ControlText(701); },
         "ControlText: TEST has another kind of control 701"},
        {"an edit as a check box", [&] { dialog.SetChecked(802, true); },
         "SetChecked: TEST has another kind of control 802"},
        {"a list as a combo box", [&] { dialog.ComboSelection(701); },
         "ComboSelection: TEST has another kind of control 701"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The message is matched as a regular expression against the child's error output. It
        // holds the operation, the template's name and the id, so a stop for another reason fails
        // the test. The unknown id in SetControlText is reported under the name SetText.
        EXPECT_DEATH(c.Call(), c.Message);
    }
    // The kinds that the operations are for pass.
    EXPECT_EQ(dialog.ListAdd(701, "a list"), 0);
    EXPECT_EQ(dialog.ControlText(802), "");
#endif
}

TEST_F(TemplateDialogTest, FramesLieBelowTheControlsInsideThem) {
    RecordingDialog dialog;
    // Qt keeps sibling widgets in stacking order in the list of children, so a smaller index means
    // further down. The template's order would not do: there the group box follows controls that
    // it must lie beneath.
    const QObjectList order = dialog.children();  // bottom first
    const auto place = [&](QWidget* w) { return order.indexOf(w); };
    QWidget* group = dialog.Control(810);
    QWidget* panel = nullptr;
    for (QFrame* frame : dialog.findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        if (frame->metaObject() == &QFrame::staticMetaObject &&
            frame->frameShape() == QFrame::Panel) {
            panel = frame;
        }
    }
    ASSERT_NE(panel, nullptr);
    // The panel lies within the area of the group box. Were the larger frame on top, it could
    // cover the panel and take the clicks meant for what lies inside.
    EXPECT_LT(place(group), place(panel)) << "the larger frame lies below the smaller";
    EXPECT_LT(place(panel), place(dialog.Control(804)));
    EXPECT_LT(place(group), place(dialog.Control(802)));
    // A frame holds no controls, only its caption.
    const QList<QWidget*> inside = group->findChildren<QWidget*>();
    ASSERT_EQ(inside.size(), 1);
    auto* caption = qobject_cast<QLabel*>(inside.front());
    ASSERT_NE(caption, nullptr);
    // The caption sits inside the frame's lines at the top left, and follows
    // a new text.
    EXPECT_EQ(dialog.ControlText(810), "Kalenderdatei");
    EXPECT_EQ(caption->text(), QStringLiteral("Kalenderdatei"));
    EXPECT_TRUE(group->rect().adjusted(1, 1, -1, -1).contains(caption->geometry()));
    EXPECT_LT(caption->geometry().top(), group->height() / 4);
    dialog.SetControlText(810, "Terminkalender-Datei");
    EXPECT_EQ(caption->text(), QStringLiteral("Terminkalender-Datei"));
    // The new text is longer than the old one, so the label must have been resized with it;
    // otherwise the caption would be cut off.
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    // Clicking into the frame's area reaches the control lying on it.
    dialog.show();
    QWidget* check = dialog.Control(804);
    // childAt returns the topmost visible child at a point and passes over hidden ones, so the
    // dialog has to be shown before this question makes sense.
    EXPECT_EQ(dialog.childAt(check->geometry().center()), check);
}

TEST_F(TemplateDialogTest, LabelsShowAccessKeysOnlyWithABuddy) {
    RecordingDialog dialog;
    const struct {
        int Id;
        QWidget* Buddy;
        QString Shown;
        Qt::Alignment Align;
    } cases[] = {
        {1001, dialog.Control(802), QStringLiteral("Datei&name"), Qt::AlignLeft},
        {704, nullptr, QStringLiteral("Mo & Di"), Qt::AlignHCenter},  // "&" as it is
        // Nothing takes the focus after it: the tab order runs on from the
        // first control.
        {1006, dialog.Control(1), QStringLiteral("&Tage && Nächte"), Qt::AlignRight},
        {1007, dialog.Control(609), QStringLiteral("&Jahr"), Qt::AlignLeft},
        {1008, dialog.Control(1), QStringLiteral("&Vorlauf"), Qt::AlignLeft},
    };
    for (const auto& c : cases) {
        auto* label = ControlAs<QLabel>(dialog, c.Id);
        ASSERT_NE(label, nullptr) << c.Id;
        EXPECT_EQ(label->buddy(), c.Buddy) << c.Id;
        EXPECT_EQ(label->text(), c.Shown) << c.Id;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.Id;
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, c.Align) << c.Id;
    }
    // The literal is split after E4 because a hexadecimal escape takes in all the hexadecimal
    // digits that follow, and the "c" of "chte" is one.
    EXPECT_EQ(dialog.ControlText(1006),
              "&Tage && N\xE4"
              "chte");

    // Alt and the key move the focus to the labelled control.
    dialog.show();
    // Shortcuts work only in the active window, so the keys must not be sent before the window
    // system has made this dialog active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct {
        Qt::Key Key;
        int Target;
    } keys[] = {{Qt::Key_J, 609}, {Qt::Key_N, 802}, {Qt::Key_T, 1}, {Qt::Key_J, 609}};
    for (const auto& k : keys) {
        // Each round starts from list 706, which is no target in the table, so a key that does
        // nothing can't pass because the focus was already in place.
        dialog.Control(706)->setFocus();
        QTest::keyClick(&dialog, k.Key, Qt::AltModifier);
        QWidget* target = dialog.Control(k.Target);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box hands the focus to the line edit inside it, so for 609 the focused
        // widget may be a descendant of the control and not the control itself.
        EXPECT_TRUE(focus == target || target->isAncestorOf(focus)) << k.Target;
    }
    dialog.hide();

    // A new text is treated like the template's: 1006 still reads "&" as an access key, and 704,
    // marked NoPrefix, still shows it as a plain character.
    dialog.SetText(1006, "&Days ahead");
    EXPECT_EQ(ControlAs<QLabel>(dialog, 1006)->text(), QStringLiteral("&Days ahead"));
    EXPECT_EQ(dialog.ControlText(1006), "&Days ahead");
    dialog.SetText(704, "Freitag & 24.12.");
    EXPECT_EQ(ControlAs<QLabel>(dialog, 704)->text(), QStringLiteral("Freitag & 24.12."));
}

TEST_F(TemplateDialogTest, CaptionAndTextsCrossAsWindows1252) {
    RecordingDialog dialog;
    dialog.SetCaption("What\xB4s up?");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("What´s up?"));
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this text
    // shows which of the two is used. Reading it back must give the same byte.
    dialog.SetText(802, "50 \x80");
    EXPECT_EQ(ControlAs<QLineEdit>(dialog, 802)->text(), QStringLiteral("50 €"));
    EXPECT_EQ(dialog.ControlText(802), "50 \x80");
    dialog.SetText(703, "&Setup...");
    EXPECT_EQ(dialog.ControlText(703), "&Setup...");
    EXPECT_EQ(dialog.ControlText(810), "Kalenderdatei");
}

TEST_F(TemplateDialogTest, ButtonClicksReachOnCommand) {
    RecordingDialog dialog;
    dialog.show();
    QTest::mouseClick(dialog.Control(703), Qt::LeftButton);
    QTest::mouseClick(dialog.Control(804), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsChecked(804));
    const std::vector<std::pair<int, int>> expected = {{703, kClicked}, {804, kClicked}};
    EXPECT_EQ(dialog.Commands, expected);
}

TEST_F(TemplateDialogTest, RadioButtonsOfADialogAreOneGroup) {
    RecordingDialog dialog;
    dialog.show();
    EXPECT_FALSE(dialog.IsChecked(808));
    EXPECT_FALSE(dialog.IsChecked(809));

    QTest::mouseClick(dialog.Control(808), Qt::LeftButton);
    QTest::mouseClick(dialog.Control(809), Qt::LeftButton);
    EXPECT_FALSE(dialog.IsChecked(808));
    EXPECT_TRUE(dialog.IsChecked(809));
    QTest::mouseClick(dialog.Control(809), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsChecked(809)) << "clicking the checked one keeps it checked";
    // Three clicks give three notifications: the click on the radio button that is already checked
    // is reported although it changes nothing.
    EXPECT_EQ(dialog.Commands.size(), 3u);

    // The program sets each radio button on its own, including off.
    dialog.SetChecked(809, false);
    EXPECT_FALSE(dialog.IsChecked(809));
    dialog.SetChecked(808, true);
    dialog.SetChecked(809, true);
    EXPECT_TRUE(dialog.IsChecked(808));
    EXPECT_TRUE(dialog.IsChecked(809));
    EXPECT_EQ(dialog.Commands.size(), 3u) << "setting a check notifies nobody";
}

TEST_F(TemplateDialogTest, SortedListOrdersAsAPersonExpects) {
    RecordingDialog dialog;
    for (const char* line : {"brot", "\xC4pfel", "Apfel", "Zucker", "apfelmus"}) {
        // ListAdd returns the index where the line landed, not the number of lines. The five lines
        // go in at 0, 0, 0, 3 and 2, and reading each back at once shows that the index is right
        // at that moment, though later lines may move it.
        const int index = dialog.ListAdd(706, line);
        EXPECT_EQ(dialog.ListText(706, index), line);
    }
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.ListCount(706); ++i) {
        lines.push_back(dialog.ListText(706, i));
    }
    // Umlauts sort next to their base letter and case does not divide the list. Plain byte order
    // would give Apfel, Zucker, apfelmus, brot, Äpfel.
    const std::vector<std::string> expected = {"Apfel", "\xC4pfel", "apfelmus", "brot", "Zucker"};
    EXPECT_EQ(lines, expected);

    // The unsorted list keeps the order it is given.
    EXPECT_EQ(dialog.ListAdd(701, "b"), 0);
    EXPECT_EQ(dialog.ListAdd(701, "a"), 1);
    EXPECT_EQ(dialog.ListText(701, 1), "a");
    // Reading past the last line yields an empty text. The list holds two lines, so index 2 is the
    // first one out of range.
    EXPECT_EQ(dialog.ListText(701, 2), "");
}

TEST_F(TemplateDialogTest, ListSelectionAndTopLine) {
    RecordingDialog dialog;
    for (int i = 0; i < 12; ++i) {
        dialog.ListAdd(701, "Zeile " + std::to_string(i));
    }
    dialog.show();
    EXPECT_EQ(dialog.ListSelection(701), -1);
    dialog.ListSetSelection(701, 4);
    EXPECT_EQ(dialog.ListSelection(701), 4);
    dialog.ListSetSelection(701, -1);
    EXPECT_EQ(dialog.ListSelection(701), -1);
    // An index beyond the last line counts as no selection, like -1.
    dialog.ListSetSelection(701, 99);
    EXPECT_EQ(dialog.ListSelection(701), -1);

    auto* list = ControlAs<QListView>(dialog, 701);
    EXPECT_EQ(dialog.ListTopIndex(701), 0);
    dialog.ListSetTopIndex(701, 3);
    EXPECT_EQ(dialog.ListTopIndex(701), 3);
    // Asks the view itself which line lies just inside its top left corner, so ListTopIndex is
    // checked against the screen and not only against ListSetTopIndex.
    EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 3) << "line 3 is drawn at the top";
    dialog.ListSetTopIndex(701, 0);
    EXPECT_EQ(dialog.ListTopIndex(701), 0);
    EXPECT_TRUE(dialog.Commands.empty()) << "what the program does notifies nobody";

    // The user's selection does notify.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_FALSE(dialog.Commands.empty());
    // The braces turn the notification constant into a plain int, so that make_pair yields the
    // same pair type as the entries of Commands.
    EXPECT_EQ(dialog.Commands.back(), std::make_pair(701, int{kSelChange}));

    dialog.ListClear(701);
    EXPECT_EQ(dialog.ListCount(701), 0);
}

TEST_F(TemplateDialogTest, DoubleClickAndEnterOnALineReachOnCommand) {
    RecordingDialog dialog;
    dialog.ListAdd(701, "24.12.\tD01\tHeiligabend");
    dialog.ListAdd(701, "31.12.\tD01\tSilvester");
    dialog.show();
    auto* list = ControlAs<QListView>(dialog, 701);
    // visualRect gives viewport coordinates, so the clicks go to the viewport. Sent to the list
    // itself they would be off by its frame.
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(dialog.ListSelection(701), 1);
    ASSERT_FALSE(dialog.Commands.empty());
    EXPECT_EQ(dialog.Commands.back(), std::make_pair(701, int{kDoubleClick}));

    // The mouse steps have left their own entries, and the next comparison is with the whole
    // vector, so it must start empty. The selected line stays, and Enter needs it.
    dialog.Commands.clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter);
    // Enter on a selected line is reported with the same code as a double click, so the program
    // handles opening a line in one place. The main Enter key and the keypad's are separate keys
    // in Qt and both must work.
    const std::vector<std::pair<int, int>> enter = {{701, kDoubleClick}, {701, kDoubleClick}};
    EXPECT_EQ(dialog.Commands, enter);
    EXPECT_TRUE(dialog.isVisible()) << "Enter on a line does not press the default button";
    EXPECT_EQ(dialog.OkCalls, 0);

    // Without a selected line, Enter in a list whose lines open something
    // does nothing: it never closes the dialog by surprise.
    dialog.Commands.clear();
    dialog.ListSetSelection(701, -1);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.Commands.empty());
    EXPECT_EQ(dialog.OkCalls, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TemplateDialogTest, EnterInAListThatOpensNothingPressesTheDefaultButton) {
    RecordingDialog dialog;
    dialog.ListAdd(706, "Brot");
    dialog.show();
    dialog.ListSetSelection(706, 0);
    auto* list = ControlAs<QListView>(dialog, 706);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    // List 706 does not set EnterOpens, so Enter passes on to the default button even with a line
    // selected. OnOk agrees by default, and the dialog closes.
    EXPECT_EQ(dialog.OkCalls, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TemplateDialogTest, TheFirstDownOrUpSelectsTheFirstLine) {
    // 701 opens its lines, 706 is sorted and does not; both behave alike.
    const struct {
        const char* Name;
        int Id;
        Qt::Key Key;
        int Preselected;  // -1 for none
        int Expected;
    } cases[] = {
        {"down_opening_list", 701, Qt::Key_Down, -1, 0},
        {"up_opening_list", 701, Qt::Key_Up, -1, 0},
        {"down_sorted_list", 706, Qt::Key_Down, -1, 0},
        {"up_sorted_list", 706, Qt::Key_Up, -1, 0},
        {"down_from_a_selected_line", 701, Qt::Key_Down, 2, 3},
        {"up_from_a_selected_line", 701, Qt::Key_Up, 2, 1},
    };
    for (const auto& c : cases) {
        RecordingDialog dialog;
        for (const char* line : {"a", "b", "c", "d", "e"}) {
            dialog.ListAdd(c.Id, line);
        }
        dialog.show();
        if (c.Preselected >= 0) {
            dialog.ListSetSelection(c.Id, c.Preselected);
        }
        auto* list = ControlAs<QListView>(dialog, c.Id);
        // Given the focus, the list marks its first line without selecting it.
        QApplication::setActiveWindow(&dialog);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, c.Key);
        EXPECT_EQ(dialog.ListSelection(c.Id), c.Expected) << c.Name;
        // The whole vector is compared, so a step must report exactly one change. It also shows
        // that the preselection made by the program was not reported.
        EXPECT_EQ(dialog.Commands, (std::vector<std::pair<int, int>>{{c.Id, kSelChange}}))
            << c.Name;
        // The next step goes on from there.
        QTest::keyClick(list, Qt::Key_Down);
        // The further step catches a list that shows one line as selected but keeps its current
        // position elsewhere: from 0 it must reach 1, not stay or skip a line.
        EXPECT_EQ(dialog.ListSelection(c.Id), c.Expected + 1) << c.Name;
    }
    // An empty list stays empty and quiet.
    RecordingDialog dialog;
    dialog.show();
    QTest::keyClick(ControlAs<QListView>(dialog, 701), Qt::Key_Down);
    EXPECT_EQ(dialog.ListSelection(701), -1);
    EXPECT_TRUE(dialog.Commands.empty());
}

TEST_F(TemplateDialogTest, AFocusedListMarksItsSelectedLine) {
    // The focus frame shows on a selected line in the line's text colour; the
    // same list without the focus draws that line without it.
    for (const int id : {701, 706}) {
        SCOPED_TRACE(::testing::Message() << "list " << id);
        RecordingDialog dialog;
        dialog.ListAdd(id, "Januar");
        dialog.ListAdd(id, "Februar");
        dialog.show();
        dialog.ListSetSelection(id, 0);
        auto* list = ControlAs<QListView>(dialog, id);
        const QRect line = list->visualRect(list->model()->index(0, 0));
        // Pixels of the frame's right edge, away from any text.
        const auto edgeColours = [&] {
            // Drawn anew at each call, so the same function can be used before and after the focus
            // changes. The colours are gathered in a set because a focus frame may be dotted: one
            // matching pixel is enough.
            const QImage image = list->viewport()->grab().toImage();
            QSet<QRgb> colours;
            for (int y = line.top() + 1; y < line.bottom(); ++y) {
                colours.insert(image.pixel(line.right(), y));
            }
            return colours;
        };
        const QRgb highlightedText =
            list->palette().color(QPalette::Active, QPalette::HighlightedText).rgb();
        list->clearFocus();
        ASSERT_FALSE(list->hasFocus());
        EXPECT_FALSE(edgeColours().contains(highlightedText)) << id;

        // A widget has the keyboard focus only while its window is active, so without this step
        // hasFocus could stay false after setFocus.
        QApplication::setActiveWindow(&dialog);
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(list->hasFocus()) << id;
        EXPECT_TRUE(edgeColours().contains(highlightedText)) << id;
    }
}

TEST_F(TemplateDialogTest, TabColumnsStartAtTheStops) {
    // A column starts at the first stop strictly beyond the end of the one before, so a column
    // ending exactly on 48 sends the next to 84. Beyond the last stop the last distance repeats:
    // with 48 and 84 that is 36, and a column from 84 to 114 is followed by one at 120. A single
    // stop at 40 repeats at 80 and 120. The default interval of 64 counts only when there are no
    // stops.
    const struct {
        const char* Name;
        std::vector<int> Widths;
        std::vector<int> Stops;
        std::vector<int> Expected;
    } cases[] = {
        {"no_tab", {30}, {48, 84}, {0}},
        {"short_columns", {30, 20, 100}, {48, 84}, {0, 48, 84}},
        {"empty_columns", {0, 0, 5}, {48, 84}, {0, 48, 84}},
        {"first_column_past_a_stop", {60, 10}, {48, 84}, {0, 84}},
        {"column_ending_on_a_stop", {48, 10}, {48, 84}, {0, 84}},
        {"past_the_last_stop", {60, 30, 5}, {48, 84}, {0, 84, 120}},
        {"one_stop_repeats", {5, 45, 5}, {40}, {0, 40, 120}},
        {"no_stops_default_interval", {5, 70}, {}, {0, 64}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabColumnX(c.Widths, c.Stops, 64), c.Expected) << c.Name;
    }
    // Stops are given in quarters of the average character width: 24 * 8 / 4 = 48. Fractions are
    // cut off, not rounded: 42 * 7 / 4 is 73.5 and becomes 73.
    EXPECT_EQ(TabStopPixels({24, 42}, 8), (std::vector<int>{48, 84}));
    EXPECT_EQ(TabStopPixels({24, 42}, 7), (std::vector<int>{42, 73}));
}

TEST_F(TemplateDialogTest, TabListDrawsColumnsAtItsStops) {
    RecordingDialog dialog;
    auto* list = ControlAs<QListView>(dialog, 701);
    dialog.ListSetTabStops(701, {24, 42});
    auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->TabStops(), (std::vector<int>{24, 42}));

    const QFontMetrics metrics(list->font());
    const int avg = metrics.averageCharWidth();
    EXPECT_EQ(delegate->ColumnX("I\tI\tI", metrics),
              (std::vector<int>{0, 24 * avg / 4, 42 * avg / 4}));

    // On screen: ink where the columns are, none in the gap before a stop.
    dialog.ListAdd(701, "\xA6\t\xA6");
    dialog.show();
    const QImage image = list->viewport()->grab().toImage();
    const QRect line = list->visualRect(list->model()->index(0, 0));
    const auto inkIn = [&](int from, int to) {
        // The background is sampled from the line itself, near its right end where the short text
        // doesn't reach, so the check doesn't depend on the colours of the current style.
        const QRgb background = image.pixel(line.right() - 2, line.center().y());
        for (int x = std::max(0, from); x < std::min(to, image.width()); ++x) {
            for (int y = line.top(); y <= line.bottom(); ++y) {
                if (image.pixel(x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    };
    const int stop = 24 * avg / 4;
    const int glyph = metrics.horizontalAdvance(QChar(0xA6));
    // The 8 pixels of slack allow for ink that lies a little outside the glyph's own width. The
    // same slack is left out of the gap checked next, which ends just before the stop.
    EXPECT_TRUE(inkIn(0, glyph + 8));
    EXPECT_FALSE(inkIn(glyph + 8, stop));
    EXPECT_TRUE(inkIn(stop, stop + glyph + 8));
}

TEST_F(TemplateDialogTest, AStopTooNarrowForItsColumnMovesForEveryLine) {
    RecordingDialog dialog;
    auto* list = ControlAs<QListView>(dialog, 701);
    dialog.ListSetTabStops(701, {24, 42});
    auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QFontMetrics metrics(list->font());
    const int avg = metrics.averageCharWidth();
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QString wide = QStringLiteral("27.12.-31.12.WWWW");
    dialog.ListAdd(701, "22.12.	x	y");
    // The text has only ASCII characters, so the UTF-8 that toStdString gives is the same as the
    // Windows-1252 that ListAdd takes.
    dialog.ListAdd(701, wide.toStdString() + "	x	y");
    // A stop moves when the widest text of its column plus one space reaches beyond it, and the
    // third column is then reckoned from the moved second. With an average width of 8, a wide text
    // of 120 pixels, an "x" of 7 and a space of 4, the stops at 48 and 84 become 124 and 135.
    const int second = std::max(24 * avg / 4, metrics.horizontalAdvance(wide) + gap);
    const int third = std::max(42 * avg / 4, second + metrics.horizontalAdvance("x") + gap);
    // The short line would fit the given stops by itself, but must get the moved ones as well, or
    // the columns of the two lines would not stand below each other.
    for (const char* line : {"22.12.	x	y", "27.12.-31.12.WWWW	x	y"}) {
        EXPECT_EQ(delegate->ColumnX(QString::fromLatin1(line), metrics),
                  (std::vector<int>{0, second, third}))
            << line;
    }
    // Cleared, the stops are the given ones again.
    dialog.ListClear(701);
    EXPECT_EQ(delegate->ColumnX("a	b	c", metrics),
              (std::vector<int>{0, 24 * avg / 4, 42 * avg / 4}));
}

TEST_F(TemplateDialogTest, ComboBoxOffersItemsAndKeepsItsText) {
    RecordingDialog dialog;
    auto* combo = ControlAs<QComboBox>(dialog, 609);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // The text is set before the list is filled because an empty QComboBox makes its first item
    // current when items are added, which would replace the text. "1999" is not among the items,
    // so nothing can restore it by chance.
    dialog.SetText(609, "1999");
    dialog.ComboSetItems(609, {"jedes", "2024", "2025", "2030"});
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(dialog.ControlText(609), "1999") << "filling the list leaves the text";

    // The selection is looked up from the text: an item matches when it begins with the text,
    // whatever the case. "203" finds "2030" at 3 and "JEDES" finds "jedes" at 0, while "2025 "
    // with its space is longer than the item and finds none. The text itself stays as it was set
    // and is not completed.
    const struct {
        const char* Text;
        int Selection;
    } cases[] = {{"2025", 2}, {"203", 3}, {"JEDES", 0}, {"19", -1}, {"2025 ", -1}};
    for (const auto& c : cases) {
        dialog.SetText(609, c.Text);
        EXPECT_EQ(dialog.ControlText(609), c.Text) << c.Text;
        EXPECT_EQ(dialog.ComboSelection(609), c.Selection) << c.Text;
    }
    EXPECT_TRUE(dialog.Commands.empty());

    dialog.show();
    dialog.SetText(609, "2024");
    QTest::keyClick(combo, Qt::Key_Down);
    // Down continues from the item that matches the text: "2024" is item 1, so the next is item 2.
    // The user's step changes the text as well and is reported once.
    EXPECT_EQ(dialog.ComboSelection(609), 2);
    EXPECT_EQ(dialog.ControlText(609), "2025");
    ASSERT_EQ(dialog.Commands.size(), 1u);
    EXPECT_EQ(dialog.Commands.back(), std::make_pair(609, int{kSelChange}));
}

TEST_F(TemplateDialogTest, EditsTakeOnlyWhatFits) {
    RecordingDialog dialog;
    dialog.show();
    const struct {
        int Id;
        QLineEdit* Edit;
        int Limit;
    } edits[] = {
        {802, ControlAs<QLineEdit>(dialog, 802), 5},
        {609, ControlAs<QComboBox>(dialog, 609)->lineEdit(), 6},
    };
    for (const auto& e : edits) {
        ASSERT_NE(e.Edit, nullptr) << e.Id;
        e.Edit->setFocus();
        QTest::keyClicks(e.Edit, "abc");
        // The euro sign and "ü" exist in Windows-1252; the Chinese character and the emoji do not
        // and are refused without a replacement, so the text can be turned back into bytes without
        // loss. They are sent as the text of a key event because keyClicks can't type such
        // characters.
        for (const char* typed : {"€", "会", "🎉", "ü"}) {
            QTest::sendKeyEvent(QTest::Click, e.Edit, Qt::Key_unknown, QString::fromUtf8(typed),
                                {});
        }
        EXPECT_EQ(e.Edit->text(), QStringLiteral("abc€ü")) << e.Id;
        QTest::keyClicks(e.Edit, "xyz");
        EXPECT_EQ(e.Edit->text().size(), e.Limit) << e.Id;
        // Five characters are in place before "xyz". Edit 802 is full at 5 and takes none of them,
        // while 609 with its limit of 6 takes the "x" and refuses the rest.
        EXPECT_EQ(e.Edit->text(), QStringLiteral("abc€üxyz").left(e.Limit)) << e.Id;
    }
    EXPECT_EQ(dialog.ControlText(802), "abc\x80\xFC");
}

TEST_F(TemplateDialogTest, UpperCaseEditTurnsTypedAndPastedLettersIntoCapitals) {
    DialogTemplate tmpl{.Name = "UPPER", .W = 120, .H = 40};
    tmpl.Controls = {
        {.Id = 108,
         .Kind = K::Edit,
         .X = 4,
         .Y = 4,
         .W = 60,
         .H = 12,
         .TextLimit = 8,
         .UpperCase = true},
        {.Id = 109, .Kind = K::Edit, .X = 4, .Y = 20, .W = 60, .H = 12, .TextLimit = 8},
    };
    RecordingDialog dialog(tmpl);
    dialog.show();
    auto* upper = ControlAs<QLineEdit>(dialog, 108);
    auto* plain = ControlAs<QLineEdit>(dialog, 109);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(plain, nullptr);
    for (QLineEdit* edit : {upper, plain}) {
        edit->setFocus();
        QTest::keyClicks(edit, "1,5cm");
        // The capital of "ß" is "SS" in Unicode's full case mapping, which would lengthen the text
        // and upset the limit, so it is expected to stay as it is.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("ß"), {});
        QTest::keyClick(edit, Qt::Key_Home);
        // A paste goes through the same rule as typing.
        edit->insert(QStringLiteral("éÿ"));
    }
    EXPECT_EQ(upper->text(), QStringLiteral("ÉŸ1,5CMß"));
    // The cursor stands right after the two inserted letters. Writing the capitals back must not
    // send it to the end of the text.
    EXPECT_EQ(upper->cursorPosition(), 2);
    // "Ÿ" is byte 9F in Windows-1252 and lies outside Latin-1, so this capital needs the right
    // code page. The literal is split because the "1" would otherwise be read as part of the
    // escape.
    EXPECT_EQ(dialog.ControlText(108),
              "\xC9\x9F"
              "1,5CM\xDF");
    EXPECT_EQ(plain->text(), QStringLiteral("éÿ1,5cmß"));
    // The limit counts the capitals as it counted the letters typed.
    upper->insert(QStringLiteral("x"));
    // The text already has 8 characters, the limit, so the further letter is dropped and the rest
    // stays unchanged.
    EXPECT_EQ(upper->text(), QStringLiteral("ÉŸ1,5CMß"));
}

TEST_F(TemplateDialogTest, OkRefusedKeepsTheDialogOpen) {
    RecordingDialog dialog;
    dialog.AllowOk = false;
    // No button has this value, so a run in which exec never returned a result would show in the
    // last check.
    int result = -1;
    // exec blocks until the dialog closes, so the clicks and checks have to run inside it. The
    // second function does that, and the returned flag shows that it ran at all; without it, its
    // expectations could be passed over unnoticed.
    const bool acted = novek::test::WhileModal(
        [&] { result = dialog.exec(); },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, &dialog);
            QTest::mouseClick(dialog.Control(1), Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.OkCalls, 1);
            // Allowed again before Enter is pressed, so the second attempt ends exec. Left at
            // false, the dialog would stay open.
            dialog.AllowOk = true;
            QTest::keyClick(&dialog, Qt::Key_Return);  // Enter is the default button's
        });
    EXPECT_TRUE(acted);
    EXPECT_EQ(dialog.OkCalls, 2);
    EXPECT_EQ(dialog.CancelCalls, 0);
    EXPECT_EQ(result, kIdOkButton);
}

TEST_F(TemplateDialogTest, EveryOtherWayOfClosingGoesThroughOnCancel) {
    const struct {
        const char* Name;
        std::function<void(RecordingDialog&)> Close;
    } ways[] = {
        {"cancel_button",
         [](RecordingDialog& d) { QTest::mouseClick(d.Control(2), Qt::LeftButton); }},
        {"escape", [](RecordingDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close_button", [](RecordingDialog& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        RecordingDialog dialog;
        dialog.AllowCancel = false;
        int result = -1;
        novek::test::WhileModal([&] { result = dialog.exec(); },
                                [&](QWidget*) {
                                    // Each way is tried twice in one run: refused, the dialog must
                                    // stay visible; allowed, it must close. Two calls of OnCancel
                                    // then show that neither attempt went round it.
                                    way.Close(dialog);
                                    EXPECT_TRUE(dialog.isVisible()) << way.Name;
                                    dialog.AllowCancel = true;
                                    way.Close(dialog);
                                });
        EXPECT_EQ(dialog.CancelCalls, 2) << way.Name;
        EXPECT_EQ(dialog.OkCalls, 0) << way.Name;
        EXPECT_EQ(result, kIdCancelButton) << way.Name;
    }
}

TEST_F(TemplateDialogTest, DialogWithoutButtonsClosesWithEscape) {
    DialogTemplate tmpl{.Name = "PLAIN", .Caption = "", .W = 100, .H = 40};
    // A lone label: there is no button for Escape to press, so closing and the Cancel result must
    // come from the dialog itself. OnCancel is still asked, once, and agrees by default.
    tmpl.Controls.push_back({.Id = 901, .Kind = K::Static, .Text = "Hallo", .W = 50, .H = 8});
    RecordingDialog dialog(tmpl);
    int result = -1;
    novek::test::WhileModal([&] { result = dialog.exec(); },
                            [&](QWidget*) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.CancelCalls, 1);
    EXPECT_EQ(result, kIdCancelButton);
}

}  // namespace
}  // namespace novek
