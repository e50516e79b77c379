/*
 * Runs one sync of a calendar file with either a folder or a CalDAV collection and turns its
 * outcome into messages and an exit code. The arguments, filled up from the stored settings,
 * decide which SyncStore is opened; the calendar, its sync state, the intent notes and the edit
 * journal are then loaded and handed to Reconcile. That step works on the document and the state
 * in memory, and their files are written only after it has succeeded. The order of the writes
 * matters: conflict log, pending state, calendar, settled state, and last the removal of the notes
 * and the journal. A dry run takes no lock and ends once the report is printed.
 */
#include "ical/sync/sync_command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "app/calendar_file_messages.hpp"
#include "app/edit_journal.hpp"
#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "ical/ical_tool.hpp"
#include "ical/sync/caldav_store.hpp"
#include "ical/sync/sync_engine.hpp"
#include "ical/sync/sync_state.hpp"
#include "ical/sync/vdir_store.hpp"
#include "model/termin_datei.hpp"
#include "os/atomic_file.hpp"
#include "os/profile_file.hpp"
#include "os/user_folders.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

bool IsUrl(const std::string& s) {
    return s.starts_with("http://") || s.starts_with("https://");
}

// An empty list prints nothing, not even its title, so the report shows headings only for what
// happened.
void List(std::ostream& out, const char* title, const std::vector<std::string>& lines,
          const char* mark) {
    if (lines.empty()) {
        return;
    }
    out << title << " (" << lines.size() << "):\n";
    for (const std::string& line : lines) {
        out << "  " << mark << line << '\n';
    }
}

// A dry run changes only the wording of the two count lines, for example "in Novek: would be 2
// added, 0 changed, 1 deleted"; the lists below them read the same in both modes.
void PrintReport(std::ostream& out, const SyncReport& r, bool dryRun) {
    const char* would = dryRun ? "would be " : "";
    out << "in Novek: " << would << r.AddedHere.size() << " added, " << r.ChangedHere.size()
        << " changed, " << r.DeletedHere.size() << " deleted\n";
    out << "on the server: " << would << r.AddedThere.size() << " added, " << r.ChangedThere.size()
        << " changed, " << r.DeletedThere.size() << " deleted\n";
    List(out, "added in Novek", r.AddedHere, "+ ");
    List(out, "changed in Novek", r.ChangedHere, "~ ");
    List(out, "deleted in Novek", r.DeletedHere, "- ");
    List(out, "added on the server", r.AddedThere, "+ ");
    List(out, "changed on the server", r.ChangedThere, "~ ");
    List(out, "deleted on the server", r.DeletedThere, "- ");
    List(out, "conflicts, the server's version kept; the version of Novek was", r.Conflicts, "! ");
    List(out, "kept on the server only", r.ServerOnly, "  ");
    List(out, "notes", r.Notes, "");
}

}  // namespace

// Returns 0 when done, 2 when the command line or the settings do not yield a valid request, and 1
// when a later step fails. The lock is asked for at most once, and not at all in a dry run.
int RunSync(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock) {
    std::vector<std::string> positional;
    bool dryRun = false;
    std::string url;
    std::string user;
    std::string ca;
    long timeout = CalDavOptions{}.TimeoutSeconds;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches none of the value branches and
        // falls through to the error for unknown options, whose text covers both cases. The value
        // itself is taken as it is, even if it begins with a dash.
        const bool hasValue = i + 1 < args.size();
        if (a == "--dry-run") {
            dryRun = true;
        } else if ((a == "--url" || a == "--user" || a == "--ca") && hasValue) {
            (a == "--url" ? url : a == "--user" ? user : ca) = args[++i];
        } else if (a == "--timeout" && hasValue) {
            // The index has already moved on to the value here, so args[i] in the message below
            // shows the rejected number and not the option.
            const std::optional<int> seconds = ParseDecimal(args[++i], 1, 3600);
            if (!seconds) {
                err << "novek-ical: --timeout takes seconds, 1 to 3600: " << args[i] << '\n';
                return 2;
            }
            timeout = *seconds;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "novek-ical: unknown option or missing value: " << a
                << " (see novek-ical --help)\n";
            return 2;
        } else {
            // A lone "-" also lands here, since only longer words that begin with a dash count as
            // options.
            positional.push_back(a);
        }
    }
    // A second positional argument and --url both name the target, so giving both is refused; FILE
    // alone is accepted because the target may still come from the settings.
    if (positional.empty() || positional.size() > 2 || (positional.size() == 2 && !url.empty())) {
        err << "novek-ical: expected sync FILE [DIR | URL] [--url URL] [--user NAME] [--ca FILE] "
               "[--timeout SECONDS] [--dry-run] (see novek-ical --help)\n";
        return 2;
    }
    const std::string file = positional[0];

    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore settings(profile);
    const std::int16_t language = ReadLanguageSetting(settings);
    // A URL in second place is moved to url. For a folder the assignment goes to itself and
    // changes nothing; the next statement picks the folder up.
    if (positional.size() == 2) {
        (IsUrl(positional[1]) ? url : positional[1]) = positional[1];
    }
    std::string folder = positional.size() == 2 && !IsUrl(positional[1]) ? positional[1] : "";
    // The command line wins: the stored URL is read only if neither a folder nor a URL was given.
    if (folder.empty() && url.empty()) {
        url = Cp1252ToUtf8(settings.ReadSettingOr(language, kSyncUrl, "", 2048));
    }
    if (user.empty()) {
        user = Cp1252ToUtf8(settings.ReadSettingOr(language, kSyncUser, "", 256));
    }
    // The password command comes from the settings alone, as no option sets it, and only the
    // CalDAV branch below uses it.
    const std::string passwordCommand =
        Cp1252ToUtf8(settings.ReadSettingOr(language, kSyncPasswordCommand, "", 2048));
    if (folder.empty() && url.empty()) {
        err << "novek-ical: no server to sync with: give a folder or --url URL, or set "
            << Cp1252ToUtf8(LoadText(language, kSyncUrl, 64)) << " in the settings\n";
        return 2;
    }

    std::unique_ptr<SyncStore> store;
    if (!folder.empty()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            err << "novek-ical: " << folder << " is no folder\n";
            return 1;
        }
        store = std::make_unique<VdirStore>(AbsolutePath(folder));
    } else {
        CalDavOptions options;
        options.Url = url;
        options.User = user;
        options.CaFile = ca;
        options.TimeoutSeconds = timeout;
        options.PasswordCommand = passwordCommand;
        std::string error;
        store = OpenCalDavStore(options, error);
        if (!store) {
            err << "novek-ical: " << error << '\n';
            return 1;
        }
    }

    // Held from the read of the calendar to its save, so that a novek that
    // starts meanwhile cannot write over the sync when it ends.
    if (!dryRun) {
        const LockOutcome locked = lock();
        if (!locked.Taken) {
            if (locked.Holder.empty() || locked.Holder == "novek") {
                err << "novek-ical: novek is running; it would overwrite " << file
                    << " when it ends. Close it, then sync again.\n";
            } else {
                err << "novek-ical: " << locked.Holder << " is writing the calendar for this "
                    << "user; sync again when it has ended. " << file << " is unchanged.\n";
            }
            return 1;
        }
    }
    const TodayDate today = TodayDate::FromSystemClock();
    TTerminDatei doc;
    const IoResult loaded = LoadCalendar(doc, file, today, language);
    if (!doc.IsUsable() || !loaded.Ok()) {
        err << "novek-ical: "
            << (loaded.Message ? TerminalText(loaded.Message->Text)
                               : file + " is no usable calendar file")
            << '\n';
        return 1;
    }
    const std::string absolute = AbsolutePath(file);
    const std::string statePath = SyncStatePath(absolute);
    if (statePath.empty()) {
        err << "novek-ical: no home folder for the sync state\n";
        return 1;
    }
    SyncState state;
    std::string error;
    if (!LoadSyncState(statePath, state, error)) {
        err << "novek-ical: the sync state " << error << '\n';
        return 1;
    }
    // An empty target means that this state is not yet bound to a store. Once bound, another
    // target is refused, because the state records were made against the first one.
    if (!state.Target.empty() && state.Target != store->Target()) {
        err << "novek-ical: " << file << " is synced with " << state.Target << ", not with "
            << store->Target() << ". To sync it with another calendar, "
            << "remove " << statePath << " first (the next sync then pairs equal items).\n";
        return 1;
    }
    state.Calendar = absolute;
    // Taken after Calendar is set, so that this assignment alone does not cause a write at the
    // end.
    const std::string before = SerializeSyncState(state);

    SyncOptions options;
    const std::string intentPath = IntentPath(statePath);
    {
        std::string intents;
        // The notes are read before this run can append its own. If the file is missing or cannot
        // be read, Intents keeps its default and the sync goes on.
        if (ReadWholeFile(intentPath, std::size_t{1} << 30, intents).Ok()) {
            options.Intents = ParseIntents(intents);
        }
    }
    const std::string journalPath = EditJournalPath(absolute);
    {
        std::string journal;
        if (ReadWholeFile(journalPath, std::size_t{64} << 20, journal).Ok()) {
            options.Edits = ParseEditJournal(journal);
        }
    }
    int intentFd = -1;
    // Captures locals by reference, so it may only be called while this function runs. The file is
    // opened at the first note, hence a sync that notes nothing creates none.
    options.NoteIntent = [&](const SyncRecord& planned) {
        // A note needs no sync to disk: it is there for a sync that was
        // killed, and the kernel keeps it for the next.
        if (intentFd < 0) {
            // The folder has to exist first, since O_CREAT makes only the file. O_APPEND keeps
            // notes left by an earlier sync, and mode 0600 keeps them from other users.
            SaveSyncStateFolder(statePath);
            intentFd = ::open(intentPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        }
        const std::string entry = SerializeIntent(planned);
        if (intentFd >= 0 && ::write(intentFd, entry.data(), entry.size()) < 0) {
            // Without the note a sync killed now may find its item as new.
        }
    };
    options.DryRun = dryRun;
    options.YearlyWord = LoadText(language, kTextEveryYear, 6);
    options.Today = today;
    SyncReport report;
    const bool reconciled = Reconcile(doc, state, *store, options, report, error);
    if (intentFd >= 0) {
        ::close(intentFd);
    }
    // The notes and the journal stay on disk on this path, so the next run reads them again.
    if (!reconciled) {
        err << "novek-ical: " << error << "\nnovek-ical: nothing changed in " << file
            << " nor in the sync state\n";
        return 1;
    }
    out << (dryRun ? "would sync " : "synced ") << file << " with " << store->Target() << '\n';
    PrintReport(out, report, dryRun);
    if (dryRun) {
        return 0;
    }
    // The local versions that lost go to the log before anything else is
    // written, so a sync that stops here loses none of them.
    const std::string logPath = ConflictLogPath(absolute);
    if (!report.ConflictLog.empty()) {
        if (!AppendConflictLog(logPath, report.ConflictLog)) {
            err << "novek-ical: cannot write the conflict log " << logPath
                << "; the calendar is left as it was\n";
            return 1;
        }
        out << "the versions of Novek that lost are kept in " << logPath << '\n';
    }
    // The state with what the calendar is to become, then the calendar, then
    // the state once more with nothing pending: a sync stopped anywhere
    // leaves a state from which the next one finds out what was saved.
    if (report.CalendarChanged) {
        if (!SaveSyncState(statePath, state).Ok()) {
            err << "novek-ical: cannot write the sync state " << statePath << '\n';
            return 1;
        }
        // A failure here leaves the pending state saved above, along with the notes and the
        // journal, for the next sync to work from.
        if (!SaveCalendarTelling(doc, file, language, err)) {
            return 1;
        }
    }
    SettleSyncState(state);
    // A sync that changed neither the calendar nor the state writes no state file. When only the
    // state changed, this is its single write.
    if (SerializeSyncState(state) != before) {
        if (!SaveSyncState(statePath, state).Ok()) {
            err << "novek-ical: cannot write the sync state " << statePath << '\n';
            return 1;
        }
    }
    // Every item written is in the state now, every edit noted decided.
    ::unlink(intentPath.c_str());
    ::unlink(journalPath.c_str());
    return 0;
}

}  // namespace novek
