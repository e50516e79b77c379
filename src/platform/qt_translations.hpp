// Qt's own texts (the buttons of message boxes, the file chooser, the
// standard Cancel) in the language the program speaks.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

namespace novek {

// Loads Qt's translation for the language index (German for Plattdeutsch,
// none for English) in place of the one loaded before, and makes the
// language's locale Qt's default (LanguageLocale). Calling it again with the
// same language changes nothing. The translation needs the application object.
void UseQtTranslations(std::int16_t language);

// The locale of the language as Qt's widgets use it: the user's own locale
// when it speaks the language, else the language's main one (German for
// Plattdeutsch, as with the translations; English for an unknown index).
QLocale LanguageLocale(std::int16_t language);

// The Qt locale name whose translations serve the language: "de", "fr", "it",
// "es"; empty for English and for an index outside the six.
QString QtTranslationLocale(std::int16_t language);

// Qt's standard text of a Cancel button in the translation now loaded.
QString StandardCancelText();

}  // namespace novek
