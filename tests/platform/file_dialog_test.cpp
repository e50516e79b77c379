#include "platform/file_dialog.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "platform/qt_test_support.hpp"

namespace novek {
namespace {

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("termine.kal")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0); }

    std::string Native(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }

    QTemporaryDir dir_;
};

TEST_F(FileDialogTest, OffersCalendarFilesInTheFolderOfTheStartPath) {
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
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr) << c.Name;
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Datei wählen")) << c.Name;
                EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.kal *.KAL")})
                    << c.Name;
                EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                          QDir(dir_.path()).canonicalPath())
                    << c.Name;
                // The dialog reads its folder in the background and may select
                // its start file again once it has; an absolute name typed into
                // its file name field is what the user chose, whatever it shows.
                dialog->selectFile(dir_.filePath(QStringLiteral("termine.kal")));
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr) << c.Name;
                QCoreApplication::processEvents();
                name->setText(dir_.filePath(QStringLiteral("termine.kal")));
                static_cast<QDialog*>(dialog)->accept();
            });
        EXPECT_TRUE(acted) << c.Name;
        ASSERT_TRUE(chosen.has_value()) << c.Name;
        EXPECT_EQ(
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(*chosen))).canonicalFilePath(),
            QFileInfo(dir_.filePath(QStringLiteral("termine.kal"))).canonicalFilePath())
            << c.Name;
        EXPECT_TRUE(QFileInfo(QFile::decodeName(QByteArray::fromStdString(*chosen))).isAbsolute());
    }
}

TEST_F(FileDialogTest, CancelChoosesNothing) {
    std::optional<std::string> chosen = std::string("unchanged");
    novek::test::WhileModal(
        [&] { chosen = ChooseCalendarFile(nullptr, "", Native("termine.kal")); },
        [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(chosen.has_value());
}

}  // namespace
}  // namespace novek
