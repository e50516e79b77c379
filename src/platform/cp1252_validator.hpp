// An edit control's input rule: only characters that Windows-1252 holds, and
// at most the control's limit of them. A character the code page cannot hold
// is refused, never silently changed; an insertion beyond the limit keeps
// what fits.
#pragma once

#include <QValidator>
#include <string>
#include <string_view>

namespace novek {

class Cp1252Validator : public QValidator {
    Q_OBJECT

public:
    Cp1252Validator(int limit, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int limit_;  // 0 for none
};

// QString <-> Windows-1252 bytes. A character that the code page cannot hold
// becomes '?' in ToCp1252; the validator keeps such characters out of edits.
QString FromCp1252(std::string_view bytes);
std::string ToCp1252(const QString& text);

}  // namespace novek
