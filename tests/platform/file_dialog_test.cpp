/*
 * Drives the calendar file chooser while it is open and checks what it offers, shows and returns.
 * WhileModal gets two functions: one opens the chooser and waits in it, the other acts on the open
 * dialog and ends by accepting or rejecting it, which lets the first return. Paths travel as bytes
 * in the file system's encoding, while title and type name are Windows-1252. The language test
 * switches the language for each row and sets English at its end.
 */
#include "platform/file_dialog.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "platform/cp1252_validator.hpp"
#include "platform/qt_test_support.hpp"
#include "platform/qt_translations.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {
namespace {

// Each test gets its own temporary folder holding an empty termine.kal. The folder is removed with
// the fixture, after TearDown.
class FileDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The file is closed when the QFile
    // goes out of scope.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("termine.kal")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Each chooser must have destroyed its dialog by now; a widget left over would also disturb
    // later tests.
    void TearDown() override { EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0); }

    // Gives the path in the form the chooser takes; results go back through decodeName before they
    // are compared.
    std::string Native(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }

    QTemporaryDir dir_;
};

TEST_F(FileDialogTest, OffersCalendarFilesInTheFolderOfTheStartPath) {
    // The second start path names no file, yet the dialog must still open in that path's folder.
    const struct {
        const char* Name;
        QString Start;
    } cases[] = {
        {"existing_file", QStringLiteral("termine.kal")},
        {"missing_file_in_existing_folder", QStringLiteral("neu.kal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<std::string> chosen;
        const bool acted = novek::test::WhileModal(
            [&] { chosen = ChooseCalendarFile(nullptr, "Datei w\xE4hlen", Native(c.Start)); },
            [&](QWidget* modal) {
                // The test reaches for the dialog's children by object name, so it needs Qt's own
                // dialog. A failed ASSERT in this function leaves only the function, not the test.
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr) << c.Name;
                // Byte 0xE4 of the title is ä in Windows-1252, so this also checks the conversion.
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Datei wählen")) << c.Name;
                // A single filter with both spellings, so that files in capitals show on
                // case-sensitive systems.
                EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.kal *.KAL")})
                    << c.Name;
                // Canonical on both sides, as the temporary folder may be reached through a link.
                EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                          QDir(dir_.path()).canonicalPath())
                    << c.Name;
                // The dialog reads its folder in the background and may select
                // its start file again once it has; an absolute name typed into
                // its file name field is what the user chose, whatever it shows.
                dialog->selectFile(dir_.filePath(QStringLiteral("termine.kal")));
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr) << c.Name;
                // Runs what is already queued, so that a pending selection lands before the name
                // is typed and not over it.
                QCoreApplication::processEvents();
                name->setText(dir_.filePath(QStringLiteral("termine.kal")));
                // accept is protected in QFileDialog but public in QDialog. The call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog*>(dialog)->accept();
            });
        EXPECT_TRUE(acted) << c.Name;
        // Guards the dereferences below, which are undefined without a value.
        ASSERT_TRUE(chosen.has_value()) << c.Name;
        EXPECT_EQ(
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(*chosen))).canonicalFilePath(),
            QFileInfo(dir_.filePath(QStringLiteral("termine.kal"))).canonicalFilePath())
            << c.Name;
        EXPECT_TRUE(QFileInfo(QFile::decodeName(QByteArray::fromStdString(*chosen))).isAbsolute());
    }
}

// In the program's language, whatever the environment's: dates and sizes in
// its locale, file types from the MIME database in its words, and every
// column of the detailed view wide enough for what it shows.
TEST_F(FileDialogTest, SpeaksTheProgramsLanguageAndFitsItsColumns) {
    if (QLocale::system().language() != QLocale::C &&
        QLocale::system().language() != QLocale::English) {
        GTEST_SKIP() << "the expected texts are those of the languages' main locales";
    }
    QFile text(dir_.filePath(QStringLiteral("notizen.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 1536 bytes are one and a half KiB, so the size shown needs a decimal sign, which depends on
    // the language.
    text.write(QByteArray(1536, 'x'));
    text.close();
    QFile calendar(dir_.filePath(QStringLiteral("termine.kal")));
    // Opened without truncating, because setFileTime works only on an open file. The fixed time
    // makes the expected dates independent of the day of the run.
    ASSERT_TRUE(calendar.open(QIODevice::ReadWrite));
    ASSERT_TRUE(calendar.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(10, 0)),
                                     QFileDevice::FileModificationTime));
    calendar.close();
    const struct {
        std::int16_t Language;
        const char* Date;
        const char* TextType;
        const char* CalendarType;
    } cases[] = {
        {kDeutsch, "15.03.24 10:00", "Einfaches Textdokument", "Terminkalender"},
        {kFrancais, "15/03/2024 10:00", "document texte brut", "Calendrier"},
        {kItaliano, "15/03/24 10:00", "Documento in testo semplice", "Calendario"},
        {kEspanol, "15/3/24 10:00", "documento de texto sencillo", "Calendario"},
        {kPlattdeutsch, "15.03.24 10:00", "Einfaches Textdokument", "Terminkalenner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language " << c.Language);
        // Comes before the dialog is built, and the size check below relies on QLocale() following
        // it.
        UseQtTranslations(c.Language);
        // Kept in two forms: the chooser takes the catalogue's Windows-1252 bytes,
        // ChooserColumnText a QString.
        const std::string calendarType = LoadText(c.Language, kTextCalendarFileType, 255);
        const QString type = FromCp1252(calendarType);
        const bool acted = novek::test::WhileModal(
            [&] { ChooseCalendarFile(nullptr, "", Native("termine.kal"), calendarType); },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                // Widens the chooser's own filter, which would hide notizen.txt.
                dialog->setNameFilter(QStringLiteral("*"));
                auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                ASSERT_NE(view, nullptr);
                dialog->setViewMode(QFileDialog::Detail);
                // Searches by the name in column 0 on every call, because rows shift while the
                // model fills. A name not found gives an invalid index.
                const auto rowOf = [&](const QString& name) {
                    const QModelIndex root = view->rootIndex();
                    for (int r = 0; r < view->model()->rowCount(root); ++r) {
                        if (view->model()->index(r, 0, root).data().toString() == name) {
                            return view->model()->index(r, 0, root);
                        }
                    }
                    return QModelIndex();
                };
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    return rowOf(QStringLiteral("termine.kal")).isValid() &&
                           rowOf(QStringLiteral("notizen.txt")).isValid();
                }));
                // What the model learns in the background (sizes, types)
                // arrives as it comes; then the columns fit.
                QTest::qWait(200);
                // Fetched only after the waiting, as a plain QModelIndex may go stale when the
                // model changes.
                const QModelIndex kal = rowOf(QStringLiteral("termine.kal"));
                const QModelIndex txt = rowOf(QStringLiteral("notizen.txt"));
                // Column 3 holds the date, 2 the type, 1 the size and 0 the name.
                EXPECT_EQ(ChooserColumnText(kal.siblingAtColumn(3)).toStdString(), c.Date)
                    << c.Language;
                // The calendar's type name is passed here too, and must not replace the type of an
                // ordinary text file.
                EXPECT_EQ(ChooserColumnText(txt.siblingAtColumn(2), type).toStdString(), c.TextType)
                    << c.Language;
                // No MIME type knows calendars: they get the catalogue's name.
                EXPECT_EQ(ChooserColumnText(kal.siblingAtColumn(2), type).toStdString(),
                          c.CalendarType)
                    << c.Language;
                EXPECT_EQ(ChooserColumnText(txt.siblingAtColumn(1)),
                          QLocale().formattedDataSize(1536))
                    << c.Language;
                EXPECT_NE(QLocale().formattedDataSize(1536), QStringLiteral("1.50 KiB"))
                    << c.Language;  // not the English of the environment
                // The view draws these texts, not the model's own.
                EXPECT_NE(view->itemDelegateForColumn(1), nullptr);
                EXPECT_NE(view->itemDelegateForColumn(2), nullptr);
                EXPECT_NE(view->itemDelegateForColumn(3), nullptr);
                QHeaderView* header = view->header();
                const QFontMetrics fm(view->font());
                for (const QModelIndex& row : {kal, txt}) {
                    // Starts after the names, whose width is not compared with their text. The
                    // comparison below is strict, so a text exactly as wide as its column fails.
                    for (int column = 1; column < header->count(); ++column) {
                        const QString shown = ChooserColumnText(row.siblingAtColumn(column), type);
                        EXPECT_LT(fm.horizontalAdvance(shown), header->sectionSize(column))
                            << c.Language << " column " << column << " \"" << shown.toStdString()
                            << "\"";
                    }
                }
                // The columns fit beside the names, within the view.
                int total = 0;
                // This sum includes the names; together the columns may exceed the viewport by one
                // pixel at most.
                for (int column = 0; column < header->count(); ++column) {
                    total += header->sectionSize(column);
                }
                EXPECT_LE(total, view->viewport()->width() + 1) << c.Language;
                qobject_cast<QDialog*>(modal)->reject();
            });
        EXPECT_TRUE(acted) << c.Language;
    }
    // The language outlasts the test, so tests that run later would otherwise start in the last
    // row's.
    UseQtTranslations(kEnglish);
}

TEST_F(FileDialogTest, CancelChoosesNothing) {
    // Starts with a value, so that an empty result can only come from the call.
    std::optional<std::string> chosen = std::string("unchanged");
    novek::test::WhileModal(
        [&] { chosen = ChooseCalendarFile(nullptr, "", Native("termine.kal")); },
        [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(chosen.has_value());
}

}  // namespace
}  // namespace novek
