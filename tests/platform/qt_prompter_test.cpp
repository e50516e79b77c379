#include "platform/qt_prompter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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
        {4, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No,
         QMessageBox::NoIcon},
        {16, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
        {17, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
         QMessageBox::Critical},
        {20, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No,
         QMessageBox::Critical},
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
    const ShownCase cases[] = {
        {"ok", kMbOk, press(QMessageBox::Ok), kIdOk},
        {"escape_on_ok", kMbIconExclamation, escape, kIdOk},
        {"cancel", kMbOkCancel, press(QMessageBox::Cancel), kIdCancel},
        {"escape_on_ok_cancel", kMbOkCancel | kMbIconStop, escape, kIdCancel},
        {"close_on_ok_cancel", kMbOkCancel, closeWindow, kIdCancel},
        {"enter_on_ok_cancel", kMbOkCancel, enter, kIdOk},
        {"yes", kMbYesNo, press(QMessageBox::Yes), kIdYes},
        {"no", kMbYesNo, press(QMessageBox::No), kIdNo},
        {"escape_on_yes_no", kMbYesNo | kMbIconStop, escape, kIdNo},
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

}  // namespace
}  // namespace novek
