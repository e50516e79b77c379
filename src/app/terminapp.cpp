#include "app/terminapp.hpp"

#include <filesystem>
#include <system_error>

#include "reminders/start_check.hpp"
#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"

namespace novek {

TTerminApp::TTerminApp(ProfileFile& profile, std::string dataDir)
    : store_(profile), dataDir_(std::move(dataDir)), document_(std::make_unique<TTerminDatei>()) {
    Lists.BuildFixedLists();
}

std::optional<int> TTerminApp::StartUp(const std::vector<std::string>& args, const TodayDate& today,
                                       AppShell& shell) {
    const std::int16_t language = ReadLanguageSetting(store_);
    SetLanguageIndex(language);
    if (!shell.AcquireSingleInstance()) {
        return kExitDeclined;
    }
    today_ = today;
    Lists.BuildValueLists(today_.Year);

    StartSettings start = ReadStartSettings(store_, today_, language);
    Setup = start.Setup;
    LeadDays = start.LeadDays;
    BackDays = start.BackDays;
    LastRunDay = start.LastRunDay;

    if (Setup.FileName.empty()) {
        CreateFirstCalendar(shell);
    } else {
        const LoadResult loaded = document_->LoadFile(Setup.FileName, today_);
        if (loaded.Message) {
            shell.Prompt().Ask(*loaded.Message);
        }
        if (loaded.ReplacementName) {
            Setup.FileName = *loaded.ReplacementName;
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
            ReportSettingsWrite(ChangeLanguage(before), shell.Prompt());
        }
        LeadDays = StrToNum(Setup.VorlaufText);
        BackDays = StrToNum(Setup.NachlaufText);
    }

    if (!CheckStartDate(document_->Events, today_, LastRunDay, Setup.UsDate, shell.Prompt())) {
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
    const std::string name = LoadText(1213, 120);
    Setup.FileName = dataDir_.empty() ? name : dataDir_ + "/" + name;
    std::error_code ignored;  // a folder that cannot be made shows when the file is saved
    if (!dataDir_.empty()) {
        std::filesystem::create_directories(dataDir_, ignored);
    }
    // A calendar left there by an earlier installation is never overwritten:
    // the setup that follows offers it under its name.
    if (!std::filesystem::exists(Setup.FileName, ignored)) {
        const SaveResult saved = document_->SaveFile(Setup.FileName);
        if (saved.Message) {
            shell.Prompt().Ask(*saved.Message);
        }
    }
    document_->Signature = 0;
}

void TTerminApp::ShutDown(Prompter& prompter) {
    ReportSettingsWrite(WriteShutdownSettings(store_, Setup, today_), prompter);
    SaveDocument(prompter);
}

void TTerminApp::ReportSettingsWrite(int err, Prompter& prompter) {
    if (err != 0) {
        prompter.Ask(ShowFileError(store_.Profile().Path(), 2));
    }
}

bool TTerminApp::SaveDocument(Prompter& prompter) {
    const SaveResult saved = document_->SaveFile(Setup.FileName);
    if (saved.Message) {
        prompter.Ask(*saved.Message);
    }
    if (saved.Notice) {
        prompter.Ask(*saved.Notice);
    }
    return saved.Ok;
}

ReminderSettings TTerminApp::ReminderSettingsInEffect() const {
    return ReminderSettingsOf(Setup, LeadDays, BackDays);
}

int TTerminApp::ChangeLanguage(std::int16_t oldLanguage) {
    SetLanguageIndex(Setup.Language);
    return store_.ChangeLanguage(oldLanguage, [this] { Lists.BuildValueLists(today_.Year); });
}

}  // namespace novek
