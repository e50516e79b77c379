// The application object: the program's state for a whole run, the start-up
// from the first setting read to the main dialog, and the shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/edit_transfer.hpp"
#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "app/value_lists.hpp"
#include "model/calendar.hpp"
#include "model/termin_datei.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"
#include "text/prompter.hpp"

namespace novek {

// What the start-up needs of the windows. The dialogs implement it; tests
// script it.
class AppShell {
public:
    virtual ~AppShell() = default;
    // True for the first running instance. A later one has asked the first
    // to bring its main dialog to the front.
    virtual bool AcquireSingleInstance() = 0;
    virtual void RunWelcome() = 0;
    // The setup dialog without owner and without Cancel; it closes only once
    // a usable calendar is open.
    virtual void RunFirstSetup() = 0;
    // Messages and questions.
    virtual Prompter& Prompt() = 0;
    // True once the program has been asked to end (a signal, the session's
    // end) while it was still starting.
    virtual bool StopRequested() = 0;
};

inline constexpr int kExitNormal = 0;
inline constexpr int kExitDeclined = 1;  // a second instance, or the date check said No
inline constexpr int kExitRanToday = 2;  // "/E" and the program already ran today

class TTerminApp {
public:
    // `profile` is the settings file; `dataDir` the folder for the first
    // calendar file ($XDG_DATA_HOME/novek).
    TTerminApp(ProfileFile& profile, std::string dataDir);

    // Runs the start-up with the command line (without the program name) and
    // today's date. Returns an exit code when the program ends here; nothing
    // when the main dialog is to be shown.
    std::optional<int> StartUp(const std::vector<std::string>& args, const TodayDate& today,
                               AppShell& shell);

    // Writes the settings back and saves the calendar; a failed settings write
    // and a failed save are each shown.
    void ShutDown(Prompter& prompter);

    // Saves the open calendar under the current file name; shows a failure.
    bool SaveDocument(Prompter& prompter);

    // The settings of the reminder list as they are in effect.
    ReminderSettings ReminderSettingsInEffect() const;

    // After the language index in Setup has changed from `oldLanguage`.
    void ChangeLanguage(std::int16_t oldLanguage);

    // The language in effect, which every text of the run is loaded in: the
    // "Language" setting from the start on, then each language that the
    // setup changes to. Setup.Language is only what the setup dialog edits.
    std::int16_t Language() const { return language_; }

    // The open calendar; the setup may replace it.
    TTerminDatei& Document() { return *document_; }
    void ReplaceDocument(std::unique_ptr<TTerminDatei> document) {
        document_ = std::move(document);
    }

    SettingsStore& Settings() { return store_; }
    const TodayDate& Today() const { return today_; }
    const std::string& DataDir() const { return dataDir_; }

    TSetupTransfer Setup;
    std::int16_t LeadDays = kDefaultLeadDays;
    std::int16_t BackDays = 0;
    std::int16_t LastRunDay = 0;
    TValueLists Lists;
    TEditTransfer EditRecord;
    std::string ToDoBuffer;

private:
    // The first run: the welcome, then an empty calendar in the data folder.
    void CreateFirstCalendar(AppShell& shell);

    SettingsStore store_;
    std::int16_t language_ = kDeutsch;
    std::string dataDir_;
    TodayDate today_;
    std::unique_ptr<TTerminDatei> document_;
};

}  // namespace novek
