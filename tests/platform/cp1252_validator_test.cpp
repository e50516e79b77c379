/*
 * Checks the input filter for Windows-1252 text and the conversions beside it. The filter is first
 * called directly, to see its verdict and what it does to text and cursor, and then put into a
 * QLineEdit, where insertions are cut to the limit. The capitals and the round trip are checked
 * byte by byte over the code page, without byte 0. The line edits and the clipboard need a running
 * QApplication.
 */
#include "platform/cp1252_validator.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace novek {
namespace {

struct ValidateCase {
    const char* Name;
    QString Input;
    // Counts characters, not UTF-8 bytes: "50 €" fits a limit of 4 although it takes 6 bytes in
    // UTF-8. 0 means no limit.
    int Limit;
    QValidator::State Expected;
};

TEST(Cp1252ValidatorTest, AcceptsWhatTheCodePageHoldsWithinTheLimit) {
    // U+0080 is refused because byte 0x80 stands for € in the code page, so the control character
    // has no byte. NUL is refused too, and empty input is already acceptable, not merely
    // intermediate.
    const ValidateCase cases[] = {
        {"ascii", QStringLiteral("Zahnarzt 10:30"), 50, QValidator::Acceptable},
        {"latin1", QStringLiteral("Grüße für Jürgen"), 50, QValidator::Acceptable},
        {"euro", QStringLiteral("50 €"), 4, QValidator::Acceptable},
        {"oe_ligature", QStringLiteral("Œuvre"), 0, QValidator::Acceptable},
        {"empty", QString(), 3, QValidator::Acceptable},
        {"exactly_at_limit", QStringLiteral("abcdef"), 6, QValidator::Acceptable},
        {"no_limit", QString(500, QLatin1Char('x')), 0, QValidator::Acceptable},
        {"cjk", QStringLiteral("会议"), 50, QValidator::Invalid},
        {"emoji", QStringLiteral("Party 🎉"), 50, QValidator::Invalid},
        {"u0080", QString(QChar(0x0080)), 50, QValidator::Invalid},
        {"lone_high_surrogate", QString(QChar(0xD83C)), 50, QValidator::Invalid},
        {"nul", QString(QChar(0)), 50, QValidator::Invalid},
    };
    for (const ValidateCase& c : cases) {
        Cp1252Validator validator(c.Limit, nullptr);
        QString input = c.Input;
        // validate takes text and cursor by reference and may change both; a cursor that is not 0
        // would show a reset.
        int pos = 2;
        EXPECT_EQ(validator.validate(input, pos), c.Expected) << c.Name;
        EXPECT_EQ(input, c.Input) << c.Name << ": the input must stay as it was";
        EXPECT_EQ(pos, 2) << c.Name;
    }
}

TEST(Cp1252ValidatorTest, UpperCaseEditTakesTheCapitalsOfTheCodePage) {
    // Which byte of Windows-1252 has a capital in the code page, from its
    // table: a-z, š œ ž ÿ, and à to þ but for ÷; ß and µ have none there.
    const auto capital = [](int b) -> int {
        if (b >= 'a' && b <= 'z') {
            return b - 0x20;
        }
        switch (b) {
            case 0x9A:  // š
            case 0x9C:  // œ
            case 0x9E:  // ž
                // These three lie 0x10 above their capitals: š 0x9A goes to Š 0x8A.
                return b - 0x10;
            case 0xFF:  // ÿ
                // The usual step of 0x20 would lead from 0xFF to 0xDF, which is ß.
                return 0x9F;
            default:
                break;
        }
        // For example ü 0xFC becomes Ü 0xDC. 0xF7 is left out because 0x20 below ÷ lies ×, not a
        // capital.
        return b >= 0xE0 && b <= 0xFE && b != 0xF7 ? b - 0x20 : b;
    };
    // Covers the bytes Windows-1252 leaves undefined as well: each must give exactly one character
    // and convert back.
    for (int b = 1; b < 256; ++b) {
        const QString c = FromCp1252(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(c.size(), 1) << b;
        EXPECT_EQ(ToCp1252(QString(Cp1252Upper(c.at(0)))),
                  std::string(1, static_cast<char>(capital(b))))
            << "byte " << b;
    }

    // The third argument turns on capitals. One validator serves all rows, so no row may leave
    // anything behind in it.
    Cp1252Validator upper(6, nullptr, true);
    // The text just before the cursor counts as the insertion. "abcdefg" with the cursor at 7 is
    // one over the limit of 6, so the g goes and the cursor moves to 6. With the cursor at 0 there
    // is nothing before it to cut, and the input is refused. ß stays as it is, so capitals never
    // lengthen the text.
    const struct {
        QString Input;
        int Pos;
        QString Expected;
        int ExpectedPos;
        QValidator::State State;
    } cases[] = {
        {QStringLiteral("1,5cm"), 5, QStringLiteral("1,5CM"), 5, QValidator::Acceptable},
        {QStringLiteral("straße"), 6, QStringLiteral("STRAßE"), 6, QValidator::Acceptable},
        {QStringLiteral("µs"), 2, QStringLiteral("µS"), 2, QValidator::Acceptable},
        // An insertion over the limit keeps what fits, in capitals.
        {QStringLiteral("abcdefg"), 7, QStringLiteral("ABCDEF"), 6, QValidator::Acceptable},
        // Refused input stays as it was.
        {QStringLiteral("abcdefg"), 0, QStringLiteral("abcdefg"), 0, QValidator::Invalid},
        {QStringLiteral("a会"), 2, QStringLiteral("a会"), 2, QValidator::Invalid},
    };
    for (const auto& c : cases) {
        QString input = c.Input;
        int pos = c.Pos;
        EXPECT_EQ(upper.validate(input, pos), c.State) << c.Input.toStdString();
        EXPECT_EQ(input, c.Expected) << c.Input.toStdString();
        EXPECT_EQ(pos, c.ExpectedPos) << c.Input.toStdString();
    }
}

struct InsertCase {
    const char* Name;
    QString Before;
    int Cursor;
    int SelectionLength;  // selected from the cursor on, replaced by the insertion
    QString Inserted;
    int Limit;
    QString After;
};

// Typing and pasting both insert at the cursor; what does not fit is cut
// from the end of the insertion.
TEST(Cp1252ValidatorTest, InsertionStopsAtTheLimit) {
    const QString fifty = QString(50, QLatin1Char('x'));
    const QString fiftyFive =
        QStringLiteral("Zahnarzttermin bei Dr. Müller, Praxis am Marktplatz 12!");
    // The paste rows count on a text five characters over the limit of 50.
    ASSERT_EQ(fiftyFive.size(), 55);
    // "Anfang Ende" has 11 characters, so a limit of 14 leaves room for "Mit" out of "Mitte ".
    // Replacing the selected "1996" frees its four places, and all six go to "jedes ". One
    // character outside the code page refuses the whole insertion, the usable " Termin" included.
    const InsertCase cases[] = {
        {"paste_55_into_50", QString(), 0, 0, fiftyFive, 50, fiftyFive.left(50)},
        {"paste_exactly_50", QString(), 0, 0, fiftyFive.left(50), 50, fiftyFive.left(50)},
        {"paste_into_the_middle", QStringLiteral("Anfang Ende"), 7, 0, QStringLiteral("Mitte "), 14,
         QStringLiteral("Anfang MitEnde")},
        {"paste_over_a_selection", QStringLiteral("1996"), 0, 4, QStringLiteral("jedes Jahr"), 6,
         QStringLiteral("jedes ")},
        {"type_at_the_limit", fifty, 50, 0, QStringLiteral("y"), 50, fifty},
        {"year_field", QString(), 0, 0, QStringLiteral("chaque année"), 6,
         QStringLiteral("chaque")},
        {"not_in_the_code_page", QStringLiteral("ab"), 2, 0, QStringLiteral("会议 Termin"), 50,
         QStringLiteral("ab")},
        {"no_limit", QString(), 0, 0, QString(300, QLatin1Char('z')), 0,
         QString(300, QLatin1Char('z'))},
    };
    for (const InsertCase& c : cases) {
        QLineEdit edit;
        // The edit is given as parent because setValidator does not take ownership.
        edit.setValidator(new Cp1252Validator(c.Limit, &edit));
        edit.setText(c.Before);
        // Has to follow setText, which moves the cursor to the end.
        edit.setCursorPosition(c.Cursor);
        if (c.SelectionLength > 0) {
            edit.setSelection(c.Cursor, c.SelectionLength);
        }
        QApplication::clipboard()->setText(c.Inserted);
        edit.paste();
        EXPECT_EQ(edit.text(), c.After) << c.Name << " (paste)";

        // A fresh edit, so that the pasted text cannot influence the insertion.
        QLineEdit typed;
        typed.setValidator(new Cp1252Validator(c.Limit, &typed));
        typed.setText(c.Before);
        typed.setCursorPosition(c.Cursor);
        if (c.SelectionLength > 0) {
            typed.setSelection(c.Cursor, c.SelectionLength);
        }
        typed.insert(c.Inserted);
        EXPECT_EQ(typed.text(), c.After) << c.Name << " (insert)";
    }
}

TEST(Cp1252ValidatorTest, ConvertsBothWays) {
    // The literal is split after \xDF because the following e is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(FromCp1252("Gr\xFC\xDF"
                         "e \x80 \x8C"),
              QStringLiteral("Grüße € Œ"));
    EXPECT_EQ(ToCp1252(QStringLiteral("Grüße € Œ")),
              "Gr\xFC\xDF"
              "e \x80 \x8C");
    // What the code page cannot hold becomes one '?' per character, a
    // surrogate pair included.
    EXPECT_EQ(ToCp1252(QStringLiteral("a会🎉b")), "a??b");
    // Half a surrogate pair on its own also counts as one character.
    EXPECT_EQ(ToCp1252(QString(QChar(0xDC00))), "?");

    std::string every;
    for (int b = 1; b < 256; ++b) {
        every += static_cast<char>(b);
    }
    EXPECT_EQ(ToCp1252(FromCp1252(every)), every);
}

}  // namespace
}  // namespace novek
