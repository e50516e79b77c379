#include "app/terminapp.hpp"

#include <filesystem>
#include <system_error>

#include "reminders/start_check.hpp"
#include "text/str_to_num.hpp"

namespace novek {

TTerminApp::TTerminApp(ProfileFile& profile, std::string dataDir)
    : store_(profile), dataDir_(std::move(dataDir)), document_(std::make_unique<TTerminDatei>()) {
    Lists.BuildFixedLists();
}

std::optional<int> TTerminApp::StartUp(const std::vector<std::string>& args, const TodayDate& today,
                                       AppShell& shell) {
    const std::int16_t language = ReadLanguageSetting(store_);
    language_ = language;
    if (!shell.AcquireSingleInstance()) {
        return kExitDeclined;
    }
    today_ = today;
    Lists.BuildValueLists(today_.Year, language);

    StartSettings start = ReadStartSettings(store_, today_, language);
    Setup = start.Setup;
    LeadDays = start.LeadDays;
    BackDays = start.BackDays;
    LastRunDay = start.LastRunDay;

    if (Setup.FileName.empty()) {
        CreateFirstCalendar(shell);
    } else {
        const IoResult loaded = document_->LoadFile(Setup.FileName, today_, Language());
        if (loaded.Message) {
            shell.Prompt().Ask(*loaded.Message);
        }
        if (loaded.Status == IoStatus::NewerFormat) {
            // The newer file stays untouched: this run goes on with a new one.
            Setup.FileName = FirstCalendarName(Language());
        }
    }
    if (shell.StopRequested()) {
        return kExitDeclined;
    }

    if (!document_->IsUsable()) {
        document_ = std::make_unique<TTerminDatei>();
        const std::int16_t before = Setup.Language;
        shell.RunFirstSetup();
        if (shell.StopRequested()) {
            return kExitDeclined;
        }
        if (Setup.Language != before) {
            ChangeLanguage(before);
        }
        LeadDays = StrToNum(Setup.VorlaufText);
        BackDays = StrToNum(Setup.NachlaufText);
    }

    if (!CheckStartDate(document_->Events, today_, LastRunDay, Setup.UsDate, Language(),
                        shell.Prompt())) {
        return kExitDeclined;
    }
    for (const std::string& arg : args) {
        if ((arg == "/E" || arg == "/e") &&
            LastRunDay == static_cast<std::int16_t>(today_.DayOfYear)) {
            return kExitRanToday;
        }
    }
    return std::nullopt;
}

void TTerminApp::CreateFirstCalendar(AppShell& shell) {
    shell.RunWelcome();
    // The first calendar goes to the user's data folder under an absolute
    // name, so that the next start finds it from whatever folder it runs in.
    const std::string name = FirstCalendarName(Language());
    Setup.FileName = dataDir_.empty() ? name : dataDir_ + "/" + name;
    std::error_code ignored;  // a folder that cannot be made shows when the file is saved
    if (!dataDir_.empty()) {
        std::filesystem::create_directories(dataDir_, ignored);
    }
    // A calendar left there by an earlier installation is never overwritten:
    // the setup that follows offers it under its name.
    if (!std::filesystem::exists(Setup.FileName, ignored)) {
        const IoResult saved = document_->SaveFile(Setup.FileName, Language());
        if (saved.Message) {
            shell.Prompt().Ask(*saved.Message);
        }
    }
    document_->Signature = 0;
}

void TTerminApp::ShutDown(Prompter& prompter) {
    const IoResult settings = WriteShutdownSettings(store_, Setup, today_, language_);
    if (settings.Message) {
        prompter.Ask(*settings.Message);
    }
    SaveDocument(prompter);
}

bool TTerminApp::SaveDocument(Prompter& prompter) {
    const IoResult saved = document_->SaveFile(Setup.FileName, Language());
    if (saved.Message) {
        prompter.Ask(*saved.Message);
    }
    if (saved.Notice) {
        prompter.Ask(*saved.Notice);
    }
    return saved.Ok();
}

ReminderSettings TTerminApp::ReminderSettingsInEffect() const {
    ReminderSettings s = ReminderSettingsOf(Setup, LeadDays, BackDays);
    s.Language = language_;
    return s;
}

void TTerminApp::ChangeLanguage(std::int16_t oldLanguage) {
    language_ = Setup.Language;
    // A settings file that cannot be written is reported once, at the end of
    // the run, when the settings are written again.
    store_.ChangeLanguage(oldLanguage, language_,
                          [this] { Lists.BuildValueLists(today_.Year, language_); });
}

}  // namespace novek
