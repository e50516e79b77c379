#include "dialogs/about_dialog.hpp"

#include <QTimerEvent>

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {
// Greeting i (from 1) is the text i - 1 after the first; those ids are
// shared by every language.
constexpr int kGreetingTextBase = kTextFirstGreeting - 1;
constexpr std::size_t kGreetingMax = 40;
}  // namespace

TAboutDialog::TAboutDialog(std::int16_t language, QWidget* parent)
    : TemplateDialog(AboutTemplate(), parent), language_(language) {
    LocalizeDialog(*this, kLocalizationBlock, language_);
    timerId_ = startTimer(kTimerPeriodMs);
    greetingIndex_ = kFirstGreeting;
    // The first line shows at once, not only after the first period.
    ShowGreeting();
    SetText(kVersionLine, std::string("Novek") + " V" + "4.0");
}

TAboutDialog::~TAboutDialog() {
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
}

void TAboutDialog::Tick() {
    greetingIndex_ = static_cast<std::int16_t>(greetingIndex_ + 1);
    if (greetingIndex_ > kGreetingCount) {
        greetingIndex_ = 1;
    }
    ShowGreeting();
}

void TAboutDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        Tick();
        return;
    }
    TemplateDialog::timerEvent(event);
}

void TAboutDialog::ShowGreeting() {
    SetText(kGreetingLine,
            LoadText(language_, static_cast<std::uint16_t>(greetingIndex_ + kGreetingTextBase),
                     kGreetingMax));
}

void RunAbout(std::int16_t language, QWidget* parent) {
    TAboutDialog dialog(language, parent);
    dialog.exec();
}

}  // namespace novek
