// An edit control's input rule: only characters that Windows-1252 holds, and
// at most the control's limit of them. A character the code page cannot hold
// is refused, never silently changed; an insertion beyond the limit keeps
// what fits; an upper-case edit turns small letters into capitals.
#pragma once

#include <QValidator>
#include <string>
#include <string_view>

namespace novek {

class Cp1252Validator : public QValidator {
    Q_OBJECT

public:
    Cp1252Validator(int limit, QObject* parent, bool upperCase = false);
    State validate(QString& input, int& pos) const override;

private:
    int limit_;  // 0 for none
    bool upperCase_;
};

// The capital of `c` where Windows-1252 holds one character for it ("é" to
// "É", "ÿ" to "Ÿ"); otherwise `c` itself ("ß", "µ"), so that a text keeps its
// length and stays in the code page.
QChar Cp1252Upper(QChar c);

// QString <-> Windows-1252 bytes. A character that the code page cannot hold
// becomes '?' in ToCp1252; the validator keeps such characters out of edits.
QString FromCp1252(std::string_view bytes);
std::string ToCp1252(const QString& text);

}  // namespace novek
