/*
 * Tests the small dialog that creates, edits and finishes to-do entries, through NewToDo() and
 * EditToDo() and with real mouse clicks. A case fills the list, lets Drive() operate the dialog
 * while it is modal, and then compares the entries left in the document. Two orders matter
 * throughout: the collection sorts by Windows-1252 byte value, the list box by its own rule, so an
 * entry has to be found by its text and not by its line. Texts are written here in UTF-8 and
 * converted at the controls.
 */
#include "dialogs/todo_dialog.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_fixture.hpp"
#include "dialogs/main_dialog.hpp"
#include "platform/qt_test_support.hpp"
#include "support/localized_texts.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

using testing::DialogFixture;

// Ways to close the dialog; Done stands for the button labelled "Erledigt", which removes an
// edited entry.
enum class Press { Ok, Cancel, Done };

int ButtonOf(Press press) {
    switch (press) {
        case Press::Ok:
            return kIdOkButton;
        case Press::Cancel:
            return kIdCancelButton;
        case Press::Done:
            return TToDoDialog::kIdDone;
    }
    // Reached only for a value outside the enumeration; the function needs a result on that path
    // as well.
    return kIdOkButton;
}

// The result is dereferenced unchecked, so it may be used only for text whose characters all exist
// in Windows-1252.
std::string Cp(const std::string& utf8) {
    return *Utf8ToCp1252(utf8);
}

void AddAll(DialogFixture& f, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        f.AddToDo(text.c_str());
    }
}

// The entries in collection order, as UTF-8.
std::vector<std::string> Entries(DialogFixture& f) {
    std::vector<std::string> out;
    f.app->Document().ToDos.ForEach(
        [&](const std::string& text) { out.push_back(Cp1252ToUtf8(text)); });
    return out;
}

// The lines as the main dialog's sorted list box shows them (Windows-1252).
std::vector<std::string> ShownLines(DialogFixture& f) {
    // Builds a dialog of one sorted list box instead of opening the main dialog, and reads the
    // lines back after the box has sorted them. The control has the main dialog's list id.
    DialogTemplate tmpl{.Name = "LIST", .Caption = "", .W = 250, .H = 40};
    ControlTemplate list{
        .Id = TTermineDialog::kToDoList, .Kind = ControlKind::ListBox, .W = 250, .H = 32};
    // Must be set before push_back(), which copies the control into the template.
    list.Sorted = true;
    tmpl.Controls.push_back(list);
    TemplateDialog dialog(tmpl, nullptr);
    const TToDoListe& todos = f.app->Document().ToDos;
    // An empty list shows one placeholder line, so the result has at least one line even when
    // there is no entry.
    if (todos.Empty()) {
        dialog.ListAdd(TTermineDialog::kToDoList, LoadText(kDeutsch, 1003, 80));
    }
    todos.ForEach(
        [&](const std::string& text) { dialog.ListAdd(TTermineDialog::kToDoList, text); });
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.ListCount(TTermineDialog::kToDoList); ++i) {
        lines.push_back(dialog.ListText(TTermineDialog::kToDoList, i));
    }
    return lines;
}

class ToDoDialogTest : public ::testing::Test {
protected:
    // Each dialog must be gone by now; one left behind could be taken for the dialog of a later
    // test.
    void TearDown() override { EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0); }

    // Runs `open`; once the to-do dialog shows, checks that its edit holds
    // `shown`, types `typed` over it when given and presses `press`.
    // Returns whether a to-do dialog came up.
    bool Drive(const std::function<void()>& open, const std::string& shown,
               const std::optional<std::string>& typed, Press press) {
        return novek::test::WhileModal(open, [&](QWidget* modal) {
            auto* dialog = qobject_cast<TToDoDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Cp1252ToUtf8(dialog->ControlText(TToDoDialog::kIdEntry)), shown);
            // No value and an empty string differ: without a value the edit keeps what it shows,
            // while "" clears it, which on OK removes the entry.
            if (typed) {
                dialog->SetText(TToDoDialog::kIdEntry, Cp(*typed));
            }
            QTest::mouseClick(dialog->Control(ButtonOf(press)), Qt::LeftButton);
        });
    }

    DialogFixture f;
};

TEST_F(ToDoDialogTest, NewEntry) {
    // Byte order explains the first case: "B" is 0x42, "b" 0x62 and "Ä" 0xC4 in Windows-1252,
    // hence Brot, brot, Äpfel. Duplicates are judged by exact text, so "brot" is new beside
    // "Brot".
    const struct {
        const char* name;
        std::vector<std::string> before;
        std::string typed;
        Press press;
        std::vector<std::string> after;
    } cases[] = {
        {"added in byte order", {"Brot", "brot"}, "Äpfel", Press::Ok, {"Brot", "brot", "Äpfel"}},
        {"empty text adds nothing", {"Brot"}, "", Press::Ok, {"Brot"}},
        {"a repeat stays one entry", {"Brot"}, "Brot", Press::Ok, {"Brot"}},
        {"a repeat in other case is new", {"Brot"}, "brot", Press::Ok, {"Brot", "brot"}},
        {"Cancel adds nothing", {}, "Milch", Press::Cancel, {}},
        {"Erledigt adds nothing", {}, "Milch", Press::Done, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture g;
        AddAll(g, c.before);
        // Each new entry starts empty, whatever an earlier dialog took.
        EXPECT_TRUE(Drive([&] { NewToDo(*g.app, nullptr); }, "", "alt", Press::Ok)) << c.name;
        // Takes the entry of the warm-up dialog out again, so that the list is back to the case's
        // starting state. Its position is searched for, as it depends on the other entries.
        g.app->RemoveToDo(g.app->Document().ToDos.Search("alt").Position);
        EXPECT_TRUE(Drive([&] { NewToDo(*g.app, nullptr); }, "", c.typed, c.press)) << c.name;
        EXPECT_EQ(Entries(g), c.after) << c.name;
    }
}

TEST_F(ToDoDialogTest, EditFindsTheEntryByItsTextNotByItsLine) {
    // Byte order puts "Birne" first and "äpfel" last; the list box puts
    // "apfel" first and "Birne" last, so no line index is a collection index.
    const std::vector<std::string> entries = {"äpfel", "Birne", "apfel"};
    const struct {
        const char* name;
        std::string line;  // the line double-clicked
        std::optional<std::string> typed;
        Press press;
        std::vector<std::string> after;
        // What EditToDo() returns: the edit's text after OK, but the original text after Erledigt
        // or Cancel, where anything typed is dropped.
        std::string bufferAfter;
    } cases[] = {
        {"OK with a new text replaces it",
         "Birne",
         "Birnen",
         Press::Ok,
         {"Birnen", "apfel", "äpfel"},
         "Birnen"},
        {"OK with another entry's text shrinks the list",
         "apfel",
         "Birne",
         Press::Ok,
         {"Birne", "äpfel"},
         "Birne"},
        {"OK with the text cleared removes it", "äpfel", "", Press::Ok, {"Birne", "apfel"}, ""},
        {"OK unchanged keeps it",
         "apfel",
         std::nullopt,
         Press::Ok,
         {"Birne", "apfel", "äpfel"},
         "apfel"},
        {"Erledigt removes it, ignoring the edit",
         "apfel",
         "Kirsche",
         Press::Done,
         {"Birne", "äpfel"},
         "apfel"},
        {"Cancel changes nothing",
         "Birne",
         "Kirsche",
         Press::Cancel,
         {"Birne", "apfel", "äpfel"},
         "Birne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture g;
        AddAll(g, entries);
        const std::vector<std::string> lines = ShownLines(g);
        // States the premise of the test. The collection holds Birne, apfel, äpfel and the box
        // shows apfel, äpfel, Birne, so each line's index names a different entry in the
        // collection; editing by index would hit the wrong one in every case.
        ASSERT_EQ(lines, (std::vector<std::string>{"apfel", Cp("äpfel"), "Birne"}));
        const int line =
            static_cast<int>(std::find(lines.begin(), lines.end(), Cp(c.line)) - lines.begin());
        // find() yields the end when nothing matches, which makes line equal to the size; stopping
        // here keeps lines[line] within bounds.
        ASSERT_LT(line, static_cast<int>(lines.size())) << c.name;
        std::string bufferAfter;
        EXPECT_TRUE(Drive([&] { bufferAfter = EditToDo(*g.app, nullptr, line, lines[line]); },
                          c.line, c.typed, c.press))
            << c.name;
        // With "apfel" changed to "Birne", which is already there, the list goes from three
        // entries to two instead of holding Birne twice.
        EXPECT_EQ(Entries(g), c.after) << c.name;
        EXPECT_EQ(Cp1252ToUtf8(bufferAfter), c.bufferAfter) << c.name;
    }
}

TEST_F(ToDoDialogTest, LinesThatAreNoEntryOpenNothing) {
    // The placeholder of an empty list.
    const std::string placeholder = LoadText(kDeutsch, 1003, 80);
    // The line passed to EditToDo() below must be exactly the one a user could double-click in an
    // empty list.
    ASSERT_EQ(ShownLines(f), std::vector<std::string>{placeholder});
    EXPECT_FALSE(Drive([&] { EditToDo(*f.app, nullptr, 0, placeholder); }, "", "x", Press::Ok));
    EXPECT_TRUE(Entries(f).empty());

    AddAll(f, {"Brot"});
    const struct {
        const char* name;
        int line;
        std::string text;
    } cases[] = {
        {"no selection", -1, "Brot"},
        {"past the entries", 1, "Brot"},
        // The list box and the collection disagree; nothing may be removed
        // in the text's stead.
        {"a text the list does not hold", 0, "Kuchen"},
    };
    for (const auto& c : cases) {
        // Drive() returns false when no dialog comes up, so the empty text and the OK given here
        // are not used. The entry must survive each of these calls.
        EXPECT_FALSE(Drive([&] { EditToDo(*f.app, nullptr, c.line, c.text); }, "", "", Press::Ok))
            << c.name;
        EXPECT_EQ(Entries(f), std::vector<std::string>{"Brot"}) << c.name;
    }
}

TEST_F(ToDoDialogTest, AnEntryLongerThanTheEditIsFoundAndKeptWhole) {
    // The calendar file allows longer texts than the dialog writes.
    const std::string longText(100, 'x');
    AddAll(f, {longText, "Brot"});
    const std::string shown(kToDoTextMax, 'x');
    EXPECT_TRUE(
        Drive([&] { EditToDo(*f.app, nullptr, 1, longText); }, shown, std::nullopt, Press::Ok));
    // The edit showed only the first 80 characters. OK without typing must not write that cut text
    // back over the full one.
    EXPECT_EQ(Entries(f), (std::vector<std::string>{"Brot", longText}));
    EXPECT_TRUE(
        Drive([&] { EditToDo(*f.app, nullptr, 1, longText); }, shown, std::nullopt, Press::Done));
    // Erledigt has to look for the full text too; a search for the 80 characters shown would find
    // no such entry.
    EXPECT_EQ(Entries(f), std::vector<std::string>{"Brot"});
}

TEST_F(ToDoDialogTest, EditTakesAtMostEightyCharacters) {
    std::string buffer(kToDoTextMax, 'a');
    TToDoDialog dialog(buffer, kDeutsch, nullptr);
    auto* edit = dialog.Control(TToDoDialog::kIdEntry);
    // End moves the cursor behind the last character and drops a selection, if there is one.
    // Otherwise the next key could replace text instead of trying to add an 81st character.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(dialog.ControlText(TToDoDialog::kIdEntry), buffer);
    // With one character removed there is room again: 79 times "a" and the new "b" make 80.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(dialog.ControlText(TToDoDialog::kIdEntry), std::string(79, 'a') + "b");
}

TEST_F(ToDoDialogTest, IsLabelledInTheCurrentLanguage) {
    // Relies on the language numbers running from 0 to kPlattdeutsch without gaps.
    for (std::int16_t language = 0; language <= kPlattdeutsch; ++language) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        std::string buffer;
        TToDoDialog dialog(buffer, language, nullptr);
        fixture::ExpectLabelled(dialog, TToDoDialog::kLocalizationBlock, language);
    }
}

}  // namespace
}  // namespace novek
