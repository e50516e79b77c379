#include "app/terminapp.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/calendar_file_messages.hpp"
#include "app/shutdown_notes.hpp"
#include "os/user_folders.hpp"
#include "reminders/start_check.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

// The calendar's name without its extension, then the local date and time:
// kalender-2024-03-15-173005.
std::string RescueName(const std::string& fileName, std::time_t now) {
    std::string stem = std::filesystem::path(fileName).filename().string();
    // The extension in any case: "Termine.kAl" is as much a calendar as "Termine.kal".
    if (stem.size() > 4) {
        std::string ext = stem.substr(stem.size() - 4);
        for (char& ch : ext) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (ext == ".kal") {
            stem.resize(stem.size() - 4);
        }
    }
    if (stem.empty() || stem == "." || stem == "..") {
        stem = "novek";
    }
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H%M%S", &local);
    return stem + stamp;
}

}  // namespace

TTerminApp::TTerminApp(ProfileFile& profile, std::string dataDir, ListErrorHandler onListError)
    : store_(profile),
      dataDir_(std::move(dataDir)),
      notesPaths_(ShutdownNotesPaths(dataDir_, profile.Path(), UserFolder(UserFolderKind::Home))),
      onListError_(std::move(onListError)) {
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
    // What the last run could not show when it was ended from outside. A
    // signal while they are shown ends the start at once; the note whose box
    // it closed and those not shown yet are kept for the next start.
    const std::vector<UserMessage> notes = TakeShutdownNotes(notesPaths_);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!shell.StopRequested()) {
            UserMessage note = notes[i];
            note.Text = MessageText(language, kTextAtLastEnd) + note.Text;
            note.Flags &= kMbIconMask;  // a note is told, never asked
            shell.Prompt().Ask(note);
        }
        if (shell.StopRequested()) {
            AppendShutdownNotes(notesPaths_,
                                {notes.begin() + static_cast<std::ptrdiff_t>(i), notes.end()});
            return kExitDeclined;
        }
    }
    today_ = today;
    lists_.BuildValueLists(today_.Year, language);

    StartSettings start = ReadStartSettings(store_, today_, language);
    setup_ = std::move(start.Setup);
    lastRunDay_ = start.LastRunDay;
    const bool ranToday =
        start.LastRunRecorded && lastRunDay_ == static_cast<std::int16_t>(today_.DayOfYear);
    bool firstRun = false;

    if (setup_.FileName.empty()) {
        CreateFirstCalendar(shell);
    } else {
        const IoResult loaded = LoadCalendar(*document_, setup_.FileName, today_, Language());
        if (loaded.Message) {
            shell.Prompt().Ask(*loaded.Message);
        }
        if (loaded.Status == IoStatus::NewerFormat) {
            // The newer file stays untouched: this run goes on with a new one,
            // in the data folder like the first run's.
            setup_.FileName = InDataFolder(FirstCalendarName(Language()));
        }
    }
    if (shell.StopRequested()) {
        return kExitDeclined;
    }

    if (!document_->IsUsable()) {
        firstRun = true;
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

    if (const auto question = StartDateQuestion(today_, lastRunDay_, setup_.UsDate, Language())) {
        if (shell.Prompt().Ask(*question) == kIdNo) {
            return kExitDeclined;
        }
    }
    PurgeExpiredEvents();
    for (const std::string& arg : args) {
        if ((arg == "/E" || arg == "/e") && ranToday) {
            // What the first-run setup chose must reach the disk, or the next
            // start would run it all over again.
            if (firstRun && !ShutDown(shell.Prompt())) {
                return kExitNotSaved;
            }
            return kExitRanToday;
        }
    }
    return std::nullopt;
}

void TTerminApp::CreateFirstCalendar(AppShell& shell) {
    shell.RunWelcome();
    // The first calendar goes to the user's data folder under an absolute
    // name, so that the next start finds it from whatever folder it runs in.
    setup_.FileName = InDataFolder(FirstCalendarName(Language()));
    std::error_code ignored;
    // A calendar left there by an earlier installation is never overwritten:
    // the setup that follows offers it under its name.
    if (!std::filesystem::exists(setup_.FileName, ignored)) {
        const IoResult saved = SaveCalendar(*document_, setup_.FileName, Language());
        if (saved.Message) {
            shell.Prompt().Ask(*saved.Message);
        }
    }
    document_->Signature = 0;
}

std::string TTerminApp::InDataFolder(const std::string& name) const {
    if (dataDir_.empty()) {
        return AbsolutePath(name);  // no home folder: the current one
    }
    std::error_code ignored;  // a folder that cannot be made shows when the file is saved
    std::filesystem::create_directories(dataDir_, ignored);
    return AbsolutePath(dataDir_ + "/" + name);
}

bool TTerminApp::ShutDown(Prompter& prompter) {
    const IoResult settings = WriteShutdownSettings(store_, setup_, today_, language_);
    if (settings.Message) {
        prompter.Ask(*settings.Message);
    }
    const IoResult saved = SaveCalendar(*document_, setup_.FileName, Language());
    if (saved.Ok()) {
        if (saved.Notice) {
            prompter.Ask(*saved.Notice);
        }
        return settings.Ok();
    }
    UserMessage message = saved.Message.value_or(
        UserMessage{"", MessageText(Language(), kTextProblemCaption), kMbIconExclamation});
    if (const auto rescued = RescueCalendar(std::time(nullptr))) {
        message.Text += MessageText(Language(), kTextRescuedTo) + *rescued;
    } else {
        message.Text += MessageText(Language(), kTextRescueFailed);
    }
    prompter.Ask(message);
    return false;
}

std::optional<std::string> TTerminApp::RescueCalendar(std::time_t now) {
    std::vector<std::string> candidates;
    if (!rescuePath_.empty()) {
        candidates.push_back(rescuePath_);
    }
    const std::string name = RescueName(setup_.FileName, now);
    for (const std::string& folder : {dataDir_, UserFolder(UserFolderKind::Home)}) {
        if (folder.empty()) {
            continue;
        }
        std::error_code ignored;  // a folder that cannot be made fails the save
        std::filesystem::create_directories(folder, ignored);
        // Never over another file: a second rescue in the same second, or a
        // file of the user's that happens to bear the name.
        std::string path = AbsolutePath(folder + "/" + name + ".kal");
        for (int n = 2; std::filesystem::exists(path, ignored) && n < 100; ++n) {
            path = AbsolutePath(folder + "/" + name + "-" + std::to_string(n) + ".kal");
        }
        candidates.push_back(path);
    }
    for (const std::string& path : candidates) {
        if (document_->SaveFile(path).Ok()) {
            rescuePath_ = path;
            return path;
        }
    }
    return std::nullopt;
}

bool TTerminApp::SaveDocument(Prompter& prompter) {
    const IoResult saved = SaveCalendar(*document_, setup_.FileName, Language());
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

template <class F>
void TTerminApp::Tell(F&& f) {
    const std::vector<CalendarObserver*> observers = observers_;
    for (CalendarObserver* o : observers) {
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
            f(*o);
        }
    }
}

void TTerminApp::AddObserver(CalendarObserver& observer) {
    observers_.push_back(&observer);
}

void TTerminApp::RemoveObserver(CalendarObserver& observer) {
    std::erase(observers_, &observer);
}

bool TTerminApp::AddEvent(std::unique_ptr<TTermin> event) {
    const TTermin& added = *event;
    if (document_->Events.Insert(std::move(event)) != InsertResult::Inserted) {
        return false;
    }
    Tell([&](CalendarObserver& o) { o.EventAdded(added); });
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::Events); });
    return true;
}

void TTerminApp::PurgeExpiredEvents() {
    // Each event is told of while the list still holds it whole; the list
    // is changed only afterwards, in one pass.
    int expired = 0;
    document_->Events.ForEach([&](const TTermin& event) {
        if (IsExpired(event, today_)) {
            ++expired;
            Tell([&](CalendarObserver& o) { o.EventAboutToBeRemoved(event); });
        }
    });
    if (expired == 0) {
        return;
    }
    PurgeExpired(document_->Events, today_);
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::Events); });
}

bool TTerminApp::DeleteEvent(int index) {
    const TTermin* event = document_->Events.At(index);
    if (event == nullptr) {
        return false;
    }
    Tell([&](CalendarObserver& o) { o.EventAboutToBeRemoved(*event); });
    document_->Events.AtFree(index);
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::Events); });
    return true;
}

bool TTerminApp::PutBackEvent(const TTermin& event, const TTermin* edited) {
    std::unique_ptr<TTermin> owned = document_->Events.Detach(&event);
    if (!owned) {
        return false;
    }
    const bool changed = edited != nullptr && !(*edited == *owned);
    const TTermin before = *owned;
    if (changed) {
        *owned = *edited;
    }
    const TTermin& after = *owned;
    // Back in, whatever duplicates byte the file stored.
    document_->Events.PutBack(std::move(owned));
    if (changed) {
        Tell([&](CalendarObserver& o) { o.EventChanged(before, after); });
    }
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::Events); });
    return true;
}

bool TTerminApp::AddToDo(const std::string& text) {
    // A repeat is refused by the list itself.
    if (text.empty() ||
        document_->ToDos.Insert(std::make_unique<std::string>(text)) != InsertResult::Inserted) {
        return false;
    }
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::ToDos); });
    return true;
}

void TTerminApp::ReplaceToDo(int position, const std::string& text) {
    if (document_->ToDos.At(position) == nullptr) {
        return;
    }
    document_->ToDos.AtFree(position);
    if (!text.empty()) {
        document_->ToDos.Insert(std::make_unique<std::string>(text));
    }
    Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::ToDos); });
}

std::optional<std::pair<int, int>> TTerminApp::RememberedWindowPosition() {
    const int x = store_.ReadIntDefaulted(language_, kFensterX);
    const int y = store_.ReadIntDefaulted(language_, kFensterY);
    if (x > 0 && y > 0) {
        return std::pair{x, y};
    }
    return std::nullopt;
}

IoResult TTerminApp::SaveDocumentAs(const std::string& fileName) {
    return SaveCalendar(*document_, fileName, Language());
}

IoResult TTerminApp::RememberWindowPosition(std::int16_t x, std::int16_t y) {
    store_.BeginBatch();
    store_.WriteIntSetting(language_, kFensterX, x);
    store_.WriteIntSetting(language_, kFensterY, y);
    return store_.CommitBatch(language_);
}

IoResult TTerminApp::ApplyPrintSettings(std::int16_t language, const PrintSettingsChange& change) {
    store_.BeginBatch();
    store_.WriteIntSetting(language, kDruckMonate, change.MonthNames ? 1 : 0);
    store_.WriteIntSetting(language, kDruckLinien, change.Lines ? 1 : 0);
    store_.WriteSetting(language, kDruckRand, change.MarginText);
    return store_.CommitBatch(language);
}

IoResult TTerminApp::ApplyPrintFont(std::int16_t language, std::uint16_t keyId,
                                    const std::string& text) {
    return store_.WriteSetting(language, keyId, text);
}

bool TTerminApp::ApplySetup(SetupChange change) {
    const std::int16_t oldLanguage = setup_.Language;
    if (change.ValidatedDays) {
        validatedDays_ = change.ValidatedDays;
    }
    if (change.Document) {
        Adopt(std::move(change.Document));
        Tell([](CalendarObserver& o) { o.CalendarChanged(CalendarChange::Calendar); });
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
