// The access keys of every dialog in every language: each underlined letter
// leads to a control that is there, enabled and takes the focus, a label's to
// the control it labels, and no two controls of a dialog share a key.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "platform/cp1252_validator.hpp"
#include "platform/qt_translations.hpp"
#include "platform/template_dialog.hpp"
#include "print_templates.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

struct DialogCase {
    const char* Name;
    const DialogTemplate& (*Template)();
    int Block;  // of the localization table; 0: not relabelled
};

const DialogCase kDialogs[] = {
    {"TERMINE", &TermineTemplate, 5}, {"SETUP", &SetupTemplate, 1},
    {"WELCOME", &WelcomeTemplate, 0}, {"VIEW", &ViewTemplate, 6},
    {"EDIT", &EditTemplate, 8},       {"TODO", &ToDoTemplate, 9},
    {"ABOUT", &AboutTemplate, 4},     {"DRUCK", &DruckTemplate, 3},
    {"FONTS", &FontsTemplate, 2},
};

// What each label of the dialogs labels, as their templates lay them out:
// the control beside or below it.
const struct {
    const char* Dialog;
    int Label;
    int Control;
} kLabels[] = {
    {"SETUP", 1001, 802},  // file name
    {"SETUP", 1002, 811},  // language list
    {"SETUP", 1000, 801},  // days ahead
    {"SETUP", 1003, 812},  // days back
    {"EDIT", 1000, 601},   // description
    {"EDIT", 1001, 602},   // day list
    {"EDIT", 1002, 603},   // month list
    {"EDIT", 1003, 609},   // year
    {"EDIT", 1004, 606},   // duration
    {"EDIT", 1005, 604},   // lead days
    {"TODO", 1000, 551},   // the entry
    {"DRUCK", 1001, 108},  // left margin: the template's last control
};

// The access key of a text shown with '&' marking it, lower case, or empty.
QString AccessKey(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return text.mid(i + 1, 1).toLower();
        }
    }
    return {};
}

struct KeyedControl {
    int Id;
    QWidget* Widget;
    QWidget* Target;  // what the key reaches: the control, or a label's buddy
    QString Text;
};

std::vector<KeyedControl> KeyedControls(const TemplateDialog& dialog, const DialogTemplate& tmpl) {
    std::vector<KeyedControl> out;
    for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
        QWidget* w = dialog.ControlAt(static_cast<int>(i));
        const int id = tmpl.Controls[i].Id;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label without a buddy shows its text without markers, and a
            // NoPrefix label shows '&' as it is: neither has a key.
            if (label->buddy() != nullptr && !AccessKey(label->text()).isEmpty()) {
                out.push_back({id, w, label->buddy(), label->text()});
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!AccessKey(button->text()).isEmpty()) {
                out.push_back({id, w, w, button->text()});
            }
        }
    }
    return out;
}

std::string Name(const DialogCase& d, std::int16_t language) {
    return std::string(d.Name) + " " + std::to_string(language);
}

class AccessKeyTest : public ::testing::Test {
protected:
    void TearDown() override { UseQtTranslations(kEnglish); }
};

// Every '&' that a user sees in a dialog, and every template text and
// catalogue label that should show one, leads somewhere that takes the focus.
TEST_F(AccessKeyTest, EveryKeyLeadsToAnEnabledControlThatTakesTheFocus) {
    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        UseQtTranslations(language);
        for (const DialogCase& d : kDialogs) {
            const DialogTemplate& tmpl = d.Template();
            TemplateDialog dialog(tmpl, nullptr);
            if (d.Block != 0) {
                LocalizeDialog(dialog, static_cast<std::uint16_t>(d.Block), language);
            }
            for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
                const ControlTemplate& c = tmpl.Controls[i];
                if (c.Kind != ControlKind::Static || c.NoPrefix) {
                    continue;
                }
                auto* label = qobject_cast<QLabel*>(dialog.ControlAt(static_cast<int>(i)));
                ASSERT_NE(label, nullptr);
                // The relabelled text, '&' and all: a marker must never just vanish.
                const QString raw = FromCp1252(dialog.ControlText(c.Id));
                if (!AccessKey(raw).isEmpty()) {
                    EXPECT_NE(label->buddy(), nullptr) << Name(d, language) << " " << c.Id << " \""
                                                       << raw.toStdString() << "\" leads nowhere";
                }
            }
            for (const KeyedControl& k : KeyedControls(dialog, tmpl)) {
                const std::string what = Name(d, language) + " " + std::to_string(k.Id) + " \"" +
                                         k.Text.toStdString() + "\"";
                EXPECT_TRUE(k.Target->isEnabled()) << what;
                EXPECT_TRUE((k.Target->focusPolicy() & Qt::TabFocus) != 0) << what;
                EXPECT_FALSE(k.Target->inherits("QLabel")) << what;
                EXPECT_FALSE(k.Target->inherits("QFrame") &&
                             !k.Target->inherits("QAbstractScrollArea"))
                    << what << " leads to a frame";
            }
            for (const auto& l : kLabels) {
                if (std::string(l.Dialog) != d.Name) {
                    continue;
                }
                auto* label = qobject_cast<QLabel*>(dialog.Control(l.Label));
                ASSERT_NE(label, nullptr) << l.Dialog << " " << l.Label;
                EXPECT_EQ(label->buddy(), dialog.Control(l.Control))
                    << Name(d, language) << " " << l.Label << " should label " << l.Control;
            }
        }
    }
}

// No two controls of a dialog share a key, in any language: the catalogue's
// labels, the template's own texts and Qt's Cancel together.
TEST_F(AccessKeyTest, KeysOfADialogDoNotClash) {
    std::set<std::string> found;
    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        UseQtTranslations(language);
        for (const DialogCase& d : kDialogs) {
            const DialogTemplate& tmpl = d.Template();
            TemplateDialog dialog(tmpl, nullptr);
            if (d.Block != 0) {
                LocalizeDialog(dialog, static_cast<std::uint16_t>(d.Block), language);
            }
            std::map<QString, std::vector<const KeyedControl*>> byKey;
            const std::vector<KeyedControl> keyed = KeyedControls(dialog, tmpl);
            for (const KeyedControl& k : keyed) {
                byKey[AccessKey(k.Text)].push_back(&k);
            }
            for (const auto& [key, controls] : byKey) {
                if (controls.size() < 2) {
                    continue;
                }
                std::string clash = Name(d, language) + " " + key.toStdString() + ":";
                for (const KeyedControl* k : controls) {
                    clash += " " + std::to_string(k->Id);
                }
                found.insert(clash);
            }
        }
    }
    // Alt and a shared key would move between the controls instead of
    // pressing one.
    for (const std::string& clash : found) {
        ADD_FAILURE() << "two controls share a key: " << clash;
    }
}

// Alt and the key, pressed in the shown dialog: a label's key moves the focus
// to its control; a button's, a check box's or a radio button's presses it. Keys that clash are
// left out: Qt moves between those.
TEST_F(AccessKeyTest, AltAndTheKeyReachTheControl) {
    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        UseQtTranslations(language);
        for (const DialogCase& d : kDialogs) {
            const DialogTemplate& tmpl = d.Template();
            TemplateDialog dialog(tmpl, nullptr);
            if (d.Block != 0) {
                LocalizeDialog(dialog, static_cast<std::uint16_t>(d.Block), language);
            }
            const std::vector<KeyedControl> keyed = KeyedControls(dialog, tmpl);
            std::map<QString, int> uses;
            for (const KeyedControl& k : keyed) {
                ++uses[AccessKey(k.Text)];
            }
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << Name(d, language);
            for (const KeyedControl& k : keyed) {
                if (uses[AccessKey(k.Text)] > 1) {
                    continue;
                }
                const std::string what = Name(d, language) + " " + std::to_string(k.Id) + " \"" +
                                         k.Text.toStdString() + "\"";
                const QKeySequence mnemonic = QKeySequence::mnemonic(k.Text);
                ASSERT_FALSE(mnemonic.isEmpty()) << what;
                const Qt::Key key = mnemonic[0].key();
                auto* button = qobject_cast<QAbstractButton*>(k.Widget);
                // A key presses its button at once and lets it go a moment
                // later, as a click does.
                std::unique_ptr<QSignalSpy> pressed;
                if (button != nullptr) {
                    pressed = std::make_unique<QSignalSpy>(button, &QAbstractButton::pressed);
                }
                // Start from a control that is none of the candidates.
                dialog.setFocus();
                QTest::keyClick(&dialog, key, Qt::AltModifier);
                if (button != nullptr) {
                    EXPECT_EQ(pressed->count(), 1) << what;
                } else {
                    QWidget* focus = QApplication::focusWidget();
                    EXPECT_TRUE(focus == k.Target || k.Target->isAncestorOf(focus))
                        << what << ": focus on "
                        << (focus != nullptr ? focus->metaObject()->className() : "nothing");
                }
            }
            dialog.hide();
        }
    }
}

}  // namespace
}  // namespace novek
