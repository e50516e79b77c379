#include "platform/cp1252_validator.hpp"

#include "text/cp1252.hpp"

namespace novek {

namespace {

// The code point at `i`, advancing `i` past it; a lone surrogate yields a value
// that no code page holds.
char32_t NextCodePoint(const QString& text, qsizetype& i) {
    const char16_t unit = text.at(i++).unicode();
    if (QChar::isHighSurrogate(unit) && i < text.size() && text.at(i).isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text.at(i++).unicode());
    }
    if (QChar::isSurrogate(unit)) {
        return 0xFFFFFFFF;
    }
    return unit;
}

}  // namespace

Cp1252Validator::Cp1252Validator(int limit, QObject* parent, bool upperCase)
    : QValidator(parent), limit_(limit), upperCase_(upperCase) {}

QChar Cp1252Upper(QChar c) {
    // The simple, one-character mapping: a full mapping would make "SS" of "ß".
    const QChar upper = c.toUpper();
    return upper != c && Cp1252Byte(upper.unicode()) ? upper : c;
}

QValidator::State Cp1252Validator::validate(QString& input, int& pos) const {
    qsizetype count = 0;
    for (qsizetype i = 0; i < input.size(); ++count) {
        const char32_t cp = NextCodePoint(input, i);
        // A zero byte would end the stored text early, cutting what the user typed.
        if (cp == 0 || !Cp1252Byte(cp)) {
            return Invalid;
        }
    }
    if (limit_ > 0 && count > limit_) {
        // What was just inserted ends at the cursor: keep as much of it as
        // fits, so that a long paste inserts its beginning, as typing stops
        // at the limit. Every character here is one UTF-16 unit, the code
        // page holding none beyond them.
        const qsizetype excess = count - limit_;
        if (pos < excess) {
            return Invalid;  // not a fresh insertion: leave the text as it was
        }
        input.remove(pos - excess, excess);
        pos -= static_cast<int>(excess);
    }
    if (upperCase_) {
        // What the user typed or pasted; QLineEdit takes the changed text and
        // keeps the cursor where it was, as the length does not change.
        for (QChar& c : input) {
            c = Cp1252Upper(c);
        }
    }
    return Acceptable;
}

QString FromCp1252(std::string_view bytes) {
    // Every character of the code page lies in the Basic Multilingual Plane,
    // so each byte is one UTF-16 unit.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(static_cast<char16_t>(Cp1252CodePoint(static_cast<unsigned char>(byte))));
    }
    return text;
}

std::string ToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const auto byte = Cp1252Byte(NextCodePoint(text, i));
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

}  // namespace novek
