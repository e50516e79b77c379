#include "platform/qt_translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "text/catalogue.hpp"

namespace novek {

namespace {
// The translator is a child of the application object, so it lives as long
// as the texts it serves and is found again on the next change.
constexpr const char* kTranslatorName = "novek-qt-translations";
}  // namespace

QString QtTranslationLocale(std::int16_t language) {
    switch (language) {
        case kDeutsch:
        case kPlattdeutsch:  // Qt has no Low German; German reads closest
            return QStringLiteral("de");
        case kFrancais:
            return QStringLiteral("fr");
        case kItaliano:
            return QStringLiteral("it");
        case kEspanol:
            return QStringLiteral("es");
        default:
            return {};
    }
}

QLocale LanguageLocale(std::int16_t language) {
    const QString name = QtTranslationLocale(language);
    const QLocale wanted = name.isEmpty() ? QLocale(QLocale::English) : QLocale(name);
    // The user's own locale where it speaks the language: it knows the country.
    const QLocale system = QLocale::system();
    return system.language() == wanted.language() ? system : wanted;
}

void UseQtTranslations(std::int16_t language) {
    // Qt's own widgets (the file chooser's dates, sizes and file types) speak
    // the program's language, not that of the environment.
    QLocale::setDefault(LanguageLocale(language));
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    const QString locale = QtTranslationLocale(language);
    auto* current =
        app->findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly);
    if (current != nullptr) {
        if (current->property("locale").toString() == locale) {
            return;
        }
        QCoreApplication::removeTranslator(current);
        delete current;
    }
    if (locale.isEmpty()) {
        return;  // Qt's own texts are English
    }
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    translator->setProperty("locale", locale);
    if (!translator->load(QStringLiteral("qtbase_") + locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;  // not installed: Qt's texts stay English
        return;
    }
    QCoreApplication::installTranslator(translator);
}

QString StandardCancelText() {
    // The context and source text under which Qt's own dialogs look it up.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

}  // namespace novek
