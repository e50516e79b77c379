#include "platform/qt_prompter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QWindow>
#include <set>
#include <vector>

#include "platform/qt_test_support.hpp"

namespace novek {
namespace {

using Buttons = QMessageBox::StandardButtons;

struct FlagCase {
    int Flags;
    Buttons ExpectedButtons;
    QMessageBox::StandardButton Default;
    QMessageBox::StandardButton Escape;
    QMessageBox::Icon Icon;
};

TEST(QtPrompterTest, FlagsSelectButtonsAndIcon) {
    const FlagCase cases[] = {
        {0, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
        // A Yes/No question has no Escape answer.
        {4, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoButton,
         QMessageBox::NoIcon},
        {16, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
        {17, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
         QMessageBox::Critical},
        {20, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::NoButton,
         QMessageBox::Critical},
        // Questions whose first answer destroys data default to the second.
        {20 | kMbDefButton2, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         QMessageBox::NoButton, QMessageBox::Critical},
        {17 | kMbDefButton2, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
         QMessageBox::Cancel, QMessageBox::Critical},
        {33, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
         QMessageBox::Question},
        {48, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning},
        {64, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
    };
    for (const FlagCase& c : cases) {
        QMessageBox box;
        QtPrompter::SetUpBox(box, UserMessage{"Text", "Titel", c.Flags});
        EXPECT_EQ(box.standardButtons(), c.ExpectedButtons) << c.Flags;
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.Default) << c.Flags;
        EXPECT_EQ(box.standardButton(box.escapeButton()), c.Escape) << c.Flags;
        EXPECT_EQ(box.icon(), c.Icon) << c.Flags;
    }
}

TEST(QtPrompterTest, CarriageReturnsBreakLines) {
    QMessageBox box;
    QtPrompter::SetUpBox(box, UserMessage{"Fehler beim Öffnen.\rKein Zugriff\r\nauf a&b <i>",
                                          "Problem!", kMbIconStop});
    EXPECT_EQ(box.text(), QStringLiteral("Fehler beim Öffnen.\nKein Zugriff\nauf a&b <i>"));
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Problem!"));
}

// Where each character of `shown` came from in the text before the paths
// were joined: the word joiners are the only characters added.
std::vector<qsizetype> Origins(const QString& shown) {
    std::vector<qsizetype> origin;
    qsizetype from = 0;
    for (const QChar ch : shown) {
        origin.push_back(ch == QChar(0x2060) ? -1 : from++);
    }
    return origin;
}

// A path is never broken over two lines, however narrow the box: Qt's own line
// breaking, at a width far below the path's, keeps each path on one line and
// still breaks the words around it.
TEST(QtPrompterTest, PathsNeverBreak) {
    const struct {
        const char* Text;
        std::vector<const char*> Paths;
    } cases[] = {
        {"Möchten Sie einen neuen Terminkalender mit dem Namen /home/anna/my-calendars/neu.kal "
         "anlegen?",
         {"/home/anna/my-calendars/neu.kal"}},
        {"Sie verlieren alle Daten aus der Datei /home/anna/Meine Kalender/alt-2024.kal .\r"
         "Wollen Sie das?",
         {"/home/anna/Meine Kalender/alt-2024.kal"}},
        {"Fehler beim Öffnen der Datei.\rKein Lesezugriff möglich auf \r/tmp/a-b/c_d/e.f-g.KAL",
         {"/tmp/a-b/c_d/e.f-g.KAL"}},
        {"/von-hier/a.kal nach /dort-hin/b.kal", {"/von-hier/a.kal", "/dort-hin/b.kal"}},
        {"Die Datei /home/😀-x/ü.kal ist da.", {"/home/😀-x/ü.kal"}},
    };
    const QFontMetrics fm(QApplication::font());
    for (const auto& c : cases) {
        QMessageBox box;
        QtPrompter::SetUpBox(box, UserMessage{c.Text, "Datei existiert nicht.", kMbIconStop});
        const QString shown = box.text();
        QString plain = shown;
        plain.remove(QChar(0x2060));
        plain.replace(QChar(0x00A0), QLatin1Char(' '));
        QString original = QString::fromUtf8(c.Text);
        original.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(plain, original) << c.Text;

        const std::vector<qsizetype> origin = Origins(shown);
        QTextLayout layout(shown, QApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<int> lineOf(static_cast<std::size_t>(shown.size()), -1);
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(fm.horizontalAdvance(QStringLiteral("Datei")));
            for (int k = line.textStart(); k < line.textStart() + line.textLength(); ++k) {
                lineOf[static_cast<std::size_t>(k)] = lines;
            }
            ++lines;
        }
        layout.endLayout();
        EXPECT_GT(lines, 2) << c.Text;  // the words around the paths do break
        for (const char* path : c.Paths) {
            const qsizetype at = original.indexOf(QString::fromUtf8(path));
            ASSERT_GE(at, 0) << path;
            const qsizetype end = at + QString::fromUtf8(path).size();
            std::set<int> pathLines;
            for (std::size_t k = 0; k < origin.size(); ++k) {
                if (origin[k] >= at && origin[k] < end) {
                    pathLines.insert(lineOf[k]);
                }
            }
            EXPECT_EQ(pathLines.size(), 1u) << path << " spreads over lines";
        }
    }
    // Slashes that are no path keep their breaks.
    EXPECT_EQ(KeepPathsWhole(QStringLiteral("01/30/69 Datumsformat und/oder")),
              QStringLiteral("01/30/69 Datumsformat und/oder"));
}

// A box is at least as wide as its caption in a title bar's bold font, with
// room beside it for the window's icon and buttons: the French and Italian
// captions are much longer than their texts.
TEST(QtPrompterTest, BoxIsAsWideAsItsCaption) {
    for (const char* caption : {"Aucune entrée sélectionnée.", "Nessuna voce selezionata.",
                                "Ninguna entrada seleccionada.", "Kein Ereignis markiert."}) {
        QMessageBox box;
        QtPrompter::SetUpBox(box, UserMessage{"?", caption, kMbIconExclamation});
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        EXPECT_GE(box.width(), fm.horizontalAdvance(QString::fromUtf8(caption)) + 3 * fm.height())
            << caption;
        box.hide();
    }
}

struct ShownCase {
    const char* Name;
    int Flags;
    std::function<void(QMessageBox*)> Answer;
    int Expected;
};

TEST(QtPrompterTest, ShownBoxReturnsTheAnswerOfTheButton) {
    const auto press = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox* box) { box->button(b)->click(); };
    };
    const auto escape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    const auto closeWindow = [](QMessageBox* box) { box->close(); };
    const auto enter = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    // Escape, on the box and on its focused button, and the close button
    // leave a Yes/No box open; then a button answers.
    const auto escapeAndCloseThen = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(box->defaultButton(), Qt::Key_Escape);
            box->close();
            EXPECT_TRUE(box->isVisible());
            box->button(b)->click();
        };
    };
    // The end of the program closes every dialog without a click.
    const auto closedByTheProgram = [](QMessageBox* box) { box->reject(); };
    const ShownCase cases[] = {
        {"ok", kMbOk, press(QMessageBox::Ok), kIdOk},
        {"escape_on_ok", kMbIconExclamation, escape, kIdOk},
        {"cancel", kMbOkCancel, press(QMessageBox::Cancel), kIdCancel},
        {"escape_on_ok_cancel", kMbOkCancel | kMbIconStop, escape, kIdCancel},
        {"close_on_ok_cancel", kMbOkCancel, closeWindow, kIdCancel},
        {"enter_on_ok_cancel", kMbOkCancel, enter, kIdOk},
        {"yes", kMbYesNo, press(QMessageBox::Yes), kIdYes},
        {"no", kMbYesNo, press(QMessageBox::No), kIdNo},
        {"escape_and_close_on_yes_no", kMbYesNo | kMbIconStop, escapeAndCloseThen(QMessageBox::Yes),
         kIdYes},
        {"escape_and_close_on_yes_no_default_no", kMbYesNo | kMbIconStop | kMbDefButton2,
         escapeAndCloseThen(QMessageBox::No), kIdNo},
        {"enter_on_yes_no", kMbYesNo, enter, kIdYes},
        {"enter_on_erase_question", kMbYesNo | kMbIconStop | kMbDefButton2, enter, kIdNo},
        {"enter_on_delete_question", kMbOkCancel | kMbIconStop | kMbDefButton2, enter, kIdCancel},
        {"yes_no_closed_by_the_program", kMbYesNo, closedByTheProgram, kIdNo},
        {"ok_cancel_closed_by_the_program", kMbOkCancel, closedByTheProgram, kIdCancel},
    };
    for (const ShownCase& c : cases) {
        QtPrompter prompter;
        int answer = -1;
        QString shownText;
        const bool acted = novek::test::WhileModal(
            [&] {
                answer = prompter.Ask({"Zeile 1\rZeile 2", "Titel", c.Flags});
            },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr) << c.Name;
                shownText = box->text();
                c.Answer(box);
            });
        EXPECT_TRUE(acted) << c.Name;
        EXPECT_EQ(shownText, QStringLiteral("Zeile 1\nZeile 2")) << c.Name;
        EXPECT_EQ(answer, c.Expected) << c.Name;
    }
    EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0);
}

TEST(QtPrompterTest, BoxIsWindowModalToItsOwner) {
    {
        QWidget owner;
        owner.show();
        QtPrompter prompter(&owner);
        int answer = -1;
        novek::test::WhileModal(
            [&] {
                answer = prompter.Ask({"?", "", kMbYesNo});
            },
            [&](QWidget* modal) {
                EXPECT_EQ(modal->parentWidget(), &owner);
                EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
                qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
            });
        EXPECT_EQ(answer, kIdYes);
    }
    EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0);
}

TEST(QtPrompterTest, BoxIsOwnedByTheDialogThatRaisesIt) {
    {
        QDialog dialog;
        dialog.setGeometry(300, 200, 500, 400);
        QtPrompter prompter;  // no fixed owner, as the program's
        bool checked = false;
        novek::test::WhileModal(
            [&] { dialog.exec(); },
            [&](QWidget* modal) {
                ASSERT_EQ(modal, &dialog);
                novek::test::WhileModal(
                    [&] {
                        prompter.Ask({"?", "", kMbOk});
                    },
                    [&](QWidget* box) {
                        checked = true;
                        EXPECT_EQ(box->parentWidget(), &dialog);
                        ASSERT_NE(box->windowHandle(), nullptr);
                        EXPECT_EQ(box->windowHandle()->transientParent(), dialog.windowHandle());
                        EXPECT_TRUE(dialog.frameGeometry().contains(box->frameGeometry().center()));
                        qobject_cast<QMessageBox*>(box)->accept();
                    });
                dialog.accept();
            });
        EXPECT_TRUE(checked);
    }
    EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0);
}

}  // namespace
}  // namespace novek
