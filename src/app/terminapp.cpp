#include "app/terminapp.hpp"

#include <filesystem>
#include <system_error>

#include "reminders/start_check.hpp"

namespace novek {

TTerminApp::TTerminApp(ProfileFile& profile, std::string dataDir, ListErrorHandler onListError)
    : store_(profile), dataDir_(std::move(dataDir)), onListError_(std::move(onListError)) {
    Adopt(std::make_unique<TTerminDatei>());
    lists_.BuildFixedLists();
}

std::optional<int> TTerminApp::StartUp(const std::vector<std::string>& args, const TodayDate& today,
                                       AppShell& shell) {
    const std::int16_t language = ReadLanguageSetting(store_);
    language_ = language;
    if (!shell.AcquireSingleInstance()) {
        return kExitDeclined;
    }
    today_ = today;
    lists_.BuildValueLists(today_.Year, language);

    StartSettings start = ReadStartSettings(store_, today_, language);
    setup_ = std::move(start.Setup);
    lastRunDay_ = start.LastRunDay;

    if (setup_.FileName.empty()) {
        CreateFirstCalendar(shell);
    } else {
        const IoResult loaded = document_->LoadFile(setup_.FileName, today_, Language());
        if (loaded.Message) {
            shell.Prompt().Ask(*loaded.Message);
        }
        if (loaded.Status == IoStatus::NewerFormat) {
            // The newer file stays untouched: this run goes on with a new one.
            setup_.FileName = FirstCalendarName(Language());
        }
    }
    if (shell.StopRequested()) {
        return kExitDeclined;
    }

    if (!document_->IsUsable()) {
        Adopt(std::make_unique<TTerminDatei>());
        SetupChange change = shell.RunFirstSetup(*this);
        if (shell.StopRequested()) {
            return kExitDeclined;
        }
        ApplySetup(std::move(change));
        // From here the record's own days are in effect, whatever the
        // validations put in effect on the way.
        validatedDays_.reset();
    }

    if (!CheckStartDate(document_->Events, today_, lastRunDay_, setup_.UsDate, Language(),
                        shell.Prompt())) {
        return kExitDeclined;
    }
    for (const std::string& arg : args) {
        if ((arg == "/E" || arg == "/e") &&
            lastRunDay_ == static_cast<std::int16_t>(today_.DayOfYear)) {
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
    setup_.FileName = dataDir_.empty() ? name : dataDir_ + "/" + name;
    std::error_code ignored;  // a folder that cannot be made shows when the file is saved
    if (!dataDir_.empty()) {
        std::filesystem::create_directories(dataDir_, ignored);
    }
    // A calendar left there by an earlier installation is never overwritten:
    // the setup that follows offers it under its name.
    if (!std::filesystem::exists(setup_.FileName, ignored)) {
        const IoResult saved = document_->SaveFile(setup_.FileName, Language());
        if (saved.Message) {
            shell.Prompt().Ask(*saved.Message);
        }
    }
    document_->Signature = 0;
}

void TTerminApp::ShutDown(Prompter& prompter) {
    const IoResult settings = WriteShutdownSettings(store_, setup_, today_, language_);
    if (settings.Message) {
        prompter.Ask(*settings.Message);
    }
    SaveDocument(prompter);
}

bool TTerminApp::SaveDocument(Prompter& prompter) {
    const IoResult saved = document_->SaveFile(setup_.FileName, Language());
    if (saved.Message) {
        prompter.Ask(*saved.Message);
    }
    if (saved.Notice) {
        prompter.Ask(*saved.Notice);
    }
    return saved.Ok();
}

ReminderSettings TTerminApp::ReminderSettingsInEffect() const {
    ReminderSettings s =
        validatedDays_ ? ReminderSettingsOf(setup_, *validatedDays_) : ReminderSettingsOf(setup_);
    s.Language = language_;
    return s;
}

void TTerminApp::Adopt(std::unique_ptr<TTerminDatei> document) {
    document->Events.SetErrorHandler(onListError_);
    document->ToDos.SetErrorHandler(onListError_);
    document_ = std::move(document);
}

bool TTerminApp::ApplySetup(SetupChange change) {
    const std::int16_t oldLanguage = setup_.Language;
    if (change.ValidatedDays) {
        validatedDays_ = change.ValidatedDays;
    }
    if (change.Document) {
        Adopt(std::move(change.Document));
    }
    if (change.Setup) {
        setup_ = std::move(*change.Setup);
        // After OK the record's texts are what the validation read.
        validatedDays_.reset();
    }
    if (setup_.Language == oldLanguage) {
        return false;
    }
    ChangeLanguage(oldLanguage);
    return true;
}

void TTerminApp::ChangeLanguage(std::int16_t oldLanguage) {
    language_ = setup_.Language;
    // A settings file that cannot be written is reported once, at the end of
    // the run, when the settings are written again.
    store_.ChangeLanguage(oldLanguage, language_,
                          [this] { lists_.BuildValueLists(today_.Year, language_); });
}

}  // namespace novek
