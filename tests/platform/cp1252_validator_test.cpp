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
