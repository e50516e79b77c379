// The application object: the program's state for a whole run, the start-up
// from the first setting read to the main dialog, and the shutdown.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/calendar_observer.hpp"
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

class TTerminApp;

// What a closed setup dialog changed, for the application to apply.
struct SetupChange {
    // The record as the controls left it after OK; nothing after Cancel.
    std::optional<TSetupTransfer> Setup;
    // The lead and back days that the dialog's last validation put in effect.
    // They hold for the rest of the run even when the dialog is then
    // cancelled and the record keeps its old texts.
    std::optional<ReminderDays> ValidatedDays;
    // The calendar that a validation opened, created or emptied in place of
    // the open one.
    std::unique_ptr<TTerminDatei> Document;
};

// What OK of the print dialog keeps for the next report: the month names,
// the lines between the events and the left margin as typed.
struct PrintSettingsChange {
    bool MonthNames = false;
    bool Lines = true;
    std::string MarginText;
};

// What the start-up needs of the windows. The dialogs implement it; tests
// script it.
class AppShell {
public:
    virtual ~AppShell() = default;
    // True for the first running instance. A later one has asked the first
    // to bring its main dialog to the front.
    virtual bool AcquireSingleInstance() = 0;
    virtual void RunWelcome() = 0;
    // The setup dialog without owner and without Cancel, on the settings in
    // effect; it closes only once a usable calendar is open, or when the
    // program is to end. Returns what it changed.
    virtual SetupChange RunFirstSetup(TTerminApp& app) = 0;
    // Messages and questions.
    virtual Prompter& Prompt() = 0;
    // True once the program has been asked to end (a signal, the session's
    // end) while it was still starting.
    virtual bool StopRequested() = 0;
};

inline constexpr int kExitNormal = 0;
inline constexpr int kExitDeclined = 1;  // a second instance, or the date check said No
inline constexpr int kExitRanToday = 2;  // "/E" and the program already ran today
// The shutdown could not write the settings or save the calendar where they
// belong; a rescue file holds the calendar when it could be written.
inline constexpr int kExitNotSaved = 3;

class TTerminApp {
public:
    // `profile` is the settings file; `dataDir` the folder for the first
    // calendar file ($XDG_DATA_HOME/novek). `onListError` shows a list's own
    // error; every calendar the application opens reports to it.
    TTerminApp(ProfileFile& profile, std::string dataDir, ListErrorHandler onListError = {});

    // Runs the start-up with the command line (without the program name) and
    // today's date. Returns an exit code when the program ends here; nothing
    // when the main dialog is to be shown.
    std::optional<int> StartUp(const std::vector<std::string>& args, const TodayDate& today,
                               AppShell& shell);

    // Writes the settings back and saves the calendar; a failed settings write
    // and a failed save are each shown, and so are the save's notices. A
    // calendar that cannot be saved where it belongs goes to a rescue file
    // (RescueCalendar), and the message says where. True when the settings
    // and the calendar were both saved where they belong. An unattended end
    // passes a RecordingPrompter and keeps the messages for the next start.
    bool ShutDown(Prompter& prompter);

    // Saves the open calendar under the current file name; shows a failure.
    bool SaveDocument(Prompter& prompter);
    // Saves the open calendar as `fileName`, which it does not become; the
    // result says what failed.
    IoResult SaveDocumentAs(const std::string& fileName);

    // The settings of the reminder list as they are in effect.
    ReminderSettings ReminderSettingsInEffect() const;

    // The setup record: the settings of this run, written back at shutdown.
    const TSetupTransfer& Setup() const { return setup_; }
    // Applies what a setup dialog changed. When the language changed, the
    // settings move to the new language's key names and the value lists are
    // rebuilt; returns whether it did.
    bool ApplySetup(SetupChange change);

    // The day of the year of the run before this one (setting letzterStart).
    std::int16_t LastRunDay() const { return lastRunDay_; }
    const TValueLists& Lists() const { return lists_; }

    // The language in effect, which every text of the run is loaded in: the
    // "Language" setting from the start on, then each language that the
    // setup changes to. Setup().Language is only what the setup dialog edits.
    std::int16_t Language() const { return language_; }

    // Saves the open calendar to a new file named after it with the date
    // and time of `now` (kalender-2024-03-15-173005.kal): in the data folder,
    // else in the home folder. Within one run the same rescue file is used
    // again. Returns its path, or nothing when no place took it.
    std::optional<std::string> RescueCalendar(std::time_t now);

    // The open calendar, to read; the setup may replace it. Its lists change
    // only through the operations below, which tell the observers.
    const TTerminDatei& Document() const { return *document_; }

    // An observer hears of every change of the calendar until it is
    // removed; it is removed before it is destroyed.
    void AddObserver(CalendarObserver& observer);
    void RemoveObserver(CalendarObserver& observer);

    // Puts a new event at its place by day and month, first among the
    // events of its day. False when the list is full, which it has said.
    bool AddEvent(std::unique_ptr<TTermin> event);
    // Removes and destroys the event at `index` of the event list; false
    // (and the list's error) when there is none.
    bool DeleteEvent(int index);
    // Takes `event` out of the list and puts it back first among the events
    // of its day, changed to `edited` when given. An event that is no longer
    // in the list is left alone: false.
    bool PutBackEvent(const TTermin& event, const TTermin* edited);

    // Adds a to-do entry; an empty text, or one already in the list, adds
    // nothing. False when nothing was added.
    bool AddToDo(const std::string& text);
    // Removes the entry at `position` of the to-do list and, unless `text`
    // is empty, adds `text` in its place.
    void ReplaceToDo(int position, const std::string& text);
    void RemoveToDo(int position) { ReplaceToDo(position, {}); }

    // Where the main dialog stood when it was last closed with OK; nothing
    // when no place is remembered.
    std::optional<std::pair<int, int>> RememberedWindowPosition();
    // Remembers where the main dialog stands, both coordinates in one write;
    // a failure is told by the shutdown, which writes the same file.
    IoResult RememberWindowPosition(std::int16_t x, std::int16_t y);

    // Stores what OK of the print dialog chose, all three in one replacement
    // of the settings file, under the key names of `language` (the language
    // the print dialog speaks). A write the batch left out is in the result.
    IoResult ApplyPrintSettings(std::int16_t language, const PrintSettingsChange& change);
    // Stores a font that the fonts dialog confirmed: `keyId` is one of the
    // three print fonts, `text` the setting's text as the report reads it.
    IoResult ApplyPrintFont(std::int16_t language, std::uint16_t keyId, const std::string& text);

    // The settings file, to read. Every setting changes through the
    // operations above.
    const SettingsStore& Settings() const { return store_; }
    const TodayDate& Today() const { return today_; }
    const std::string& DataDir() const { return dataDir_; }
    // Where the notes of an unattended end are kept (ShutdownNotesPaths):
    // the data folder, the settings file's folder, the home folder.
    const std::vector<std::string>& NotesPaths() const { return notesPaths_; }

private:
    // The first run: the welcome, then an empty calendar in the data folder.
    void CreateFirstCalendar(AppShell& shell);
    // `name` in the data folder, which is made when it is missing; an
    // absolute path, so that a start from another folder finds the file.
    std::string InDataFolder(const std::string& name) const;

    // Removes the one-time events that have expired, telling the observers.
    void PurgeExpiredEvents();
    // Makes `document` the open calendar, its lists reporting to onListError_.
    void Adopt(std::unique_ptr<TTerminDatei> document);
    // Tells every observer; one may remove itself meanwhile.
    template <class F>
    void Tell(F&& f);
    // After the language index in the record has changed from `oldLanguage`.
    void ChangeLanguage(std::int16_t oldLanguage);

    SettingsStore store_;
    std::int16_t language_ = kDeutsch;
    std::string dataDir_;
    std::vector<std::string> notesPaths_;
    ListErrorHandler onListError_;
    TodayDate today_;
    std::unique_ptr<TTerminDatei> document_;
    TSetupTransfer setup_;
    // Days a setup's validation put in effect while the record kept its
    // texts; none while the record's own days are in effect.
    std::optional<ReminderDays> validatedDays_;
    std::int16_t lastRunDay_ = 0;
    TValueLists lists_;
    std::string rescuePath_;  // the rescue file of this run, once one was written
    std::vector<CalendarObserver*> observers_;
};

}  // namespace novek
