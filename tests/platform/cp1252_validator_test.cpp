#include "platform/cp1252_validator.hpp"

#include <gtest/gtest.h>

namespace novek {
namespace {

struct ValidateCase {
    const char* Name;
    QString Input;
    int Limit;
    QValidator::State Expected;
};

TEST(Cp1252ValidatorTest, AcceptsWhatTheCodePageHoldsWithinTheLimit) {
    const ValidateCase cases[] = {
        {"ascii", QStringLiteral("Zahnarzt 10:30"), 50, QValidator::Acceptable},
        {"latin1", QStringLiteral("Grüße für Jürgen"), 50, QValidator::Acceptable},
        {"euro", QStringLiteral("50 €"), 4, QValidator::Acceptable},
        {"oe_ligature", QStringLiteral("Œuvre"), 0, QValidator::Acceptable},
        {"empty", QString(), 3, QValidator::Acceptable},
        {"exactly_at_limit", QStringLiteral("abcdef"), 6, QValidator::Acceptable},
        {"no_limit", QString(500, QLatin1Char('x')), 0, QValidator::Acceptable},
        {"one_over_limit", QStringLiteral("abcdefg"), 6, QValidator::Invalid},
        {"cjk", QStringLiteral("会议"), 50, QValidator::Invalid},
        {"emoji", QStringLiteral("Party 🎉"), 50, QValidator::Invalid},
        {"u0080", QString(QChar(0x0080)), 50, QValidator::Invalid},
        {"lone_high_surrogate", QString(QChar(0xD83C)), 50, QValidator::Invalid},
        {"nul", QString(QChar(0)), 50, QValidator::Invalid},
    };
    for (const ValidateCase& c : cases) {
        Cp1252Validator validator(c.Limit, nullptr);
        QString input = c.Input;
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
                return b - 0x10;
            case 0xFF:  // ÿ
                return 0x9F;
            default:
                break;
        }
        return b >= 0xE0 && b <= 0xFE && b != 0xF7 ? b - 0x20 : b;
    };
    for (int b = 1; b < 256; ++b) {
        const QString c = FromCp1252(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(c.size(), 1) << b;
        EXPECT_EQ(ToCp1252(QString(Cp1252Upper(c.at(0)))),
                  std::string(1, static_cast<char>(capital(b))))
            << "byte " << b;
    }

    Cp1252Validator upper(6, nullptr, true);
    const struct {
        QString Input;
        QString Expected;
        QValidator::State State;
    } cases[] = {
        {QStringLiteral("1,5cm"), QStringLiteral("1,5CM"), QValidator::Acceptable},
        {QStringLiteral("straße"), QStringLiteral("STRAßE"), QValidator::Acceptable},
        {QStringLiteral("µs"), QStringLiteral("µS"), QValidator::Acceptable},
        // Refused input stays as it was.
        {QStringLiteral("abcdefg"), QStringLiteral("abcdefg"), QValidator::Invalid},
        {QStringLiteral("a会"), QStringLiteral("a会"), QValidator::Invalid},
    };
    for (const auto& c : cases) {
        QString input = c.Input;
        int pos = 1;
        EXPECT_EQ(upper.validate(input, pos), c.State) << c.Input.toStdString();
        EXPECT_EQ(input, c.Expected) << c.Input.toStdString();
        EXPECT_EQ(pos, 1);
    }
}

TEST(Cp1252ValidatorTest, ConvertsBothWays) {
    EXPECT_EQ(FromCp1252("Gr\xFC\xDF"
                         "e \x80 \x8C"),
              QStringLiteral("Grüße € Œ"));
    EXPECT_EQ(ToCp1252(QStringLiteral("Grüße € Œ")),
              "Gr\xFC\xDF"
              "e \x80 \x8C");
    // What the code page cannot hold becomes one '?' per character, a
    // surrogate pair included.
    EXPECT_EQ(ToCp1252(QStringLiteral("a会🎉b")), "a??b");
    EXPECT_EQ(ToCp1252(QString(QChar(0xDC00))), "?");

    std::string every;
    for (int b = 1; b < 256; ++b) {
        every += static_cast<char>(b);
    }
    EXPECT_EQ(ToCp1252(FromCp1252(every)), every);
}

}  // namespace
}  // namespace novek
