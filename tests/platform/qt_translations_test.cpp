#include "platform/qt_translations.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTreeView>

#include "platform/template_dialog.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

// English again after each test, as the other tests expect.
class QtTranslationsTest : public ::testing::Test {
protected:
    void TearDown() override { UseQtTranslations(kEnglish); }
};

QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The texts of a box with every button the program's flags can ask for.
QStringList BoxButtons() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                           QMessageBox::No);
    return {Plain(box.button(QMessageBox::Yes)->text()), Plain(box.button(QMessageBox::No)->text()),
            Plain(box.button(QMessageBox::Cancel)->text())};
}

// What the file chooser shows in words: labels, buttons, the columns of its
// list.
QSet<QString> ChooserTexts() {
    QFileDialog chooser(nullptr, QStringLiteral("caption"), QDir::tempPath(),
                        QStringLiteral("*.kal *.KAL"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    QSet<QString> texts;
    for (const QLabel* label : chooser.findChildren<QLabel*>()) {
        texts.insert(Plain(label->text()));
    }
    for (const QAbstractButton* button : chooser.findChildren<QAbstractButton*>()) {
        texts.insert(Plain(button->text()));
        texts.insert(button->toolTip());
    }
    for (const QTreeView* view : chooser.findChildren<QTreeView*>()) {
        const QAbstractItemModel* model = view->model();
        for (int c = 0; model != nullptr && c < model->columnCount(); ++c) {
            texts.insert(model->headerData(c, Qt::Horizontal).toString());
        }
    }
    QSet<QString> words;
    for (const QString& t : texts) {
        // Only what reads as a word: not the patterns, the folder, or nothing.
        if (t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))) &&
            !t.contains(QLatin1Char('*')) && !t.contains(QLatin1Char('/'))) {
            words.insert(t);
        }
    }
    return words;
}

// Words that the language writes as English does.
bool SameWordInBoth(std::int16_t language, const QString& word) {
    const struct {
        std::int16_t Language;
        const char* Word;
    } same[] = {
        {kDeutsch, "Name"}, {kPlattdeutsch, "Name"}, {kFrancais, "Type"},
        {kItaliano, "No"},  {kEspanol, "No"},
    };
    for (const auto& s : same) {
        if (s.Language == language && word == QLatin1String(s.Word)) {
            return true;
        }
    }
    return false;
}

TEST_F(QtTranslationsTest, QtSpeaksTheProgramsLanguage) {
    UseQtTranslations(kEnglish);
    const QStringList englishButtons = BoxButtons();
    ASSERT_EQ(englishButtons, (QStringList{"Yes", "No", "Cancel"}));
    const QSet<QString> englishChooser = ChooserTexts();
    ASSERT_TRUE(englishChooser.contains(QStringLiteral("Cancel")));
    ASSERT_GE(englishChooser.size(), 5);

    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        if (language == kEnglish) {
            continue;
        }
        UseQtTranslations(language);
        const QStringList buttons = BoxButtons();
        for (const QString& b : buttons) {
            EXPECT_TRUE(!englishButtons.contains(b) || SameWordInBoth(language, b))
                << language << ": " << b.toStdString();
        }
        // The template's Cancel button reads as the message box's.
        DialogTemplate tmpl;
        tmpl.W = 100;
        tmpl.H = 40;
        ControlTemplate cancel;
        cancel.Id = kIdCancelButton;
        cancel.Kind = ControlKind::PushButton;
        cancel.Text = "Cancel";
        cancel.W = 32;
        cancel.H = 20;
        tmpl.Controls.push_back(cancel);
        TemplateDialog dialog(tmpl, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(dialog.Control(kIdCancelButton));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Plain(button->text()), buttons[2]) << language;

        const QSet<QString> chooser = ChooserTexts();
        for (const QString& t : chooser) {
            EXPECT_TRUE(!englishChooser.contains(t) || SameWordInBoth(language, t))
                << language << ": the file chooser shows \"" << t.toStdString() << "\"";
        }
    }
    // Plattdeutsch reads Qt's texts in German.
    UseQtTranslations(kDeutsch);
    const QStringList german = BoxButtons();
    UseQtTranslations(kPlattdeutsch);
    EXPECT_EQ(BoxButtons(), german);
    EXPECT_EQ(german, (QStringList{"Ja", "Nein", "Abbrechen"}));
}

}  // namespace
}  // namespace novek
