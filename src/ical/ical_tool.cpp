/*
 * Runs the calendar tool's export, import and contacts commands, and hands sync over to RunSync.
 * RunIcal sorts the arguments, reads the settings' language and today's date once, and passes both
 * down to the chosen command. The importing commands read and parse their input first, then take
 * the lock, load the calendar, change it in memory and save it, in that order, so the lock covers
 * the whole load-to-save span. A dry run goes the same way without lock and save. Reports go to
 * `out`, messages about failures to `err`, and the returned number becomes the exit status.
 */
#include "ical/ical_tool.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string_view>

#include "app/calendar_file_messages.hpp"
#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "ical/contacts_import.hpp"
#include "ical/ical_export.hpp"
#include "ical/ical_import.hpp"
#include "ical/sync/sync_command.hpp"
#include "ical/sync/sync_items.hpp"
#include "ical/sync/sync_state.hpp"
#include "model/termin_datei.hpp"
#include "os/atomic_file.hpp"
#include "os/user_folders.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

// Printed to `out` by --help or -h with status 0. A usage error prints a one-line hint to `err`
// instead and returns 2. The options named here are matched one by one in RunIcal, so a new option
// has to be added in both places.
constexpr std::string_view kUsage =
    "usage: novek-ical export FILE [OUT.ics]\n"
    "       novek-ical import IN.ics FILE [--dry-run] [--holidays]\n"
    "       novek-ical contacts IN.vcf FILE [--dry-run]\n"
    "       novek-ical sync FILE [DIR | URL] [--url URL] [--user NAME] [--ca FILE]\n"
    "                       [--timeout SECONDS] [--dry-run]\n"
    "\n"
    "export  writes the calendar FILE (.kal) as iCalendar (RFC 5545) to OUT.ics,\n"
    "        or to standard output (without OUT.ics, or -): all-day events on the\n"
    "        days where Novek shows them, yearly events repeating yearly, own lead\n"
    "        days as alarms at the notification time (NotifyTime), the holiday\n"
    "        flag as the category HOLIDAY, the to-do list as VTODOs.\n"
    "import  adds to the calendar FILE what it can hold of IN.ics (at most 64 MiB)\n"
    "        and reports what it skipped and why. Refuses to write while novek\n"
    "        or another import is running.\n"
    "        --dry-run   reports and writes nothing.\n"
    "        --holidays  flags every event of this import as a holiday.\n"
    "contacts  adds a yearly event to the calendar FILE for each birthday and\n"
    "        anniversary of the address book IN.vcf (vCard 2.1, 3.0 and 4.0), or of\n"
    "        every .vcf file of the folder IN, named \"Geburtstag NAME\" and so on in\n"
    "        the language of the settings; what the calendar holds is not added\n"
    "        again. Refuses to write while novek is running; --dry-run as above.\n"
    "sync    reconciles the calendar FILE both ways with a CalDAV calendar (URL,\n"
    "        or SyncUrl in the settings) or a vdir folder DIR, and reports what\n"
    "        it did. The password comes from ~/.netrc or SyncPasswordCommand.\n"
    "        --ca FILE trusts that certificate besides the system's.\n"
    "        --timeout SECONDS gives up on a server that sends nothing for that\n"
    "        long (default 60).\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read, used or written, or\n"
    "novek or another import is running (no file is changed then), 2 a usage\n"
    "error.\n";

// The settings' language: the calendar's messages and the yearly word of
// imported events come in it, as in the program.
std::int16_t LanguageOfSettings() {
    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore store(profile);
    return ReadLanguageSetting(store);
}

// The export with the UIDs of the calendar's sync state, where there is one.
std::string WithStateUids(const std::string& file, const std::string& text,
                          const TodayDate& today) {
    // Without a state path, with a state that does not load, or with one that holds no items, the
    // exported text goes back unchanged. The load's error text is dropped, so the export succeeds
    // either way.
    SyncState state;
    std::string error;
    const std::string path = SyncStatePath(AbsolutePath(file));
    if (path.empty() || !LoadSyncState(path, state, error) || state.Items.empty()) {
        return text;
    }
    // A flat list of pairs, the key at the even index and its UID right after it: two events give
    // key1, uid1, key2, uid2. Both pushes must stay together, or every later pair would shift.
    std::vector<std::string> keyUids;
    for (const SyncRecord& r : state.Items) {
        // Records without an event, such as those that have no Event set, and records without a
        // UID contribute no pair.
        if (r.Event && !r.Uid.empty()) {
            keyUids.push_back(KeyBytes(KeyOfEvent(*r.Event)));
            keyUids.push_back(r.Uid);
        }
    }
    return WithSyncUids(text, keyUids, today);
}

// Loads through the four-argument overload and prints what it has to say. A message can come with
// a load that succeeded, so printing it does not decide the result; true needs both a usable
// document and an Ok result.
bool LoadCalendar(TTerminDatei& doc, const std::string& file, const TodayDate& today,
                  std::int16_t language, std::ostream& err) {
    const IoResult loaded = LoadCalendar(doc, file, today, language);
    if (loaded.Message) {
        err << "novek-ical: " << TerminalText(loaded.Message->Text) << '\n';
    }
    if (!doc.IsUsable() || !loaded.Ok()) {
        // The general wording is only for a failure that brought no message of its own, so the
        // user gets one line and not two.
        if (!loaded.Message) {
            err << "novek-ical: " << file << " is no usable calendar file\n";
        }
        return false;
    }
    return true;
}

// The notification time of the settings, for the export's alarms.
int NotifyMinutesOfSettings(std::int16_t language) {
    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore store(profile);
    return NotifyMinutesOf(store.ReadDefaulted(language, kNotifyTime, 16));
}

// A character device or a pipe (/dev/null, /dev/stdout on a terminal or a
// pipe) cannot be replaced by a rename; it is written as it is. Every other
// file is replaced atomically.
// A link to one is followed only as every other write follows links.
bool LinkMayBeFollowed(const std::string& path) {
    struct stat link {};
    // lstat looks at the path itself, not at what it points to. A plain file, or a path that
    // cannot be examined, is no link to judge and passes.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return true;
    }
    const auto slash = path.rfind('/');
    // The folder that holds the link: "null" gives ".", "/null" gives "/", and "/dev/null" gives
    // "/dev". The root needs its own case, as cutting at position 0 would leave an empty name.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat dir {};
    // The decision rests on who owns the link, who owns its folder, the folder's mode and the
    // effective user. A folder that cannot be examined counts as a refusal.
    return ::stat(folder.c_str(), &dir) == 0 &&
           MayFollowLink(link.st_uid, dir.st_uid, dir.st_mode, ::geteuid());
}

IoResult WriteExport(const std::string& path, std::string_view text) {
    struct stat st {};
    // stat follows links, so a link to a device is seen as a device here. A path that does not
    // exist yet fails stat and takes the atomic way, which creates it.
    if (::stat(path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) ||
        !LinkMayBeFollowed(path)) {
        // The atomic write refuses a link that may not be followed, and says so.
        return WriteFileAtomically(path, text);
    }
    // Neither O_CREAT nor O_TRUNC is given, as the target exists and is a device or pipe. O_NOCTTY
    // keeps a terminal opened here from becoming the controlling terminal of the process.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return IoResult::Failed(IoStatus::CannotWrite, errno);
    }
    // A pipe may take less than it is offered, so the view shrinks by what was written: of 10000
    // bytes with 4096 taken, 5904 remain for the next round. An empty text writes nothing.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The error is kept before close, which may overwrite errno. A write of 0 bytes sets
            // no errno, so it is reported as EIO; going on would loop without progress.
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            return IoResult::Failed(IoStatus::CannotWrite, e);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // close can be the first to report a failed write. An interrupted close is not counted as a
    // failure, since the data was already handed over and Linux has released the descriptor by
    // then.
    if (::close(fd) != 0 && errno != EINTR) {
        return IoResult::Failed(IoStatus::CannotWrite, errno);
    }
    return {};
}

// A null `outFile` means the stream `out`. The calendar is only read, so no lock is taken.
int Export(const std::string& file, const std::string* outFile, const TodayDate& today,
           std::int16_t language, std::ostream& out, std::ostream& err) {
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    ExportOptions options;
    options.NotifyMinutes = NotifyMinutesOfSettings(language);
    ExportResult result = ExportICalendar(doc, std::time(nullptr), options);
    // Once the calendar is synced, its items' UIDs are the sync's.
    result.Text = WithStateUids(file, result.Text, today);
    // Notes go to `err`, because `out` may be carrying the iCalendar text itself and a foreign
    // line would spoil it.
    for (const std::string& note : result.Notes) {
        err << "novek-ical: " << note << '\n';
    }
    if (outFile == nullptr) {
        out << result.Text;
        // The flush comes before the test of the stream, so that a full disk or a closed pipe
        // shows in the exit status and not after it.
        out.flush();
        return out ? 0 : 1;
    }
    if (const IoResult written = WriteExport(*outFile, result.Text); !written.Ok()) {
        err << "novek-ical: cannot write " << *outFile << ": "
            << WriteFailureReason(written, language) << '\n';
        return 1;
    }
    // This summary is printed only for an export into a named file; on standard output it would
    // end up inside the calendar.
    out << "exported " << result.Events << " events and " << result.ToDos << " to-do entries to "
        << *outFile << '\n';
    return 0;
}

// Prints a counted block such as "skipped (2):" with its lines indented below. An empty list
// prints nothing, not even the heading.
void PrintReport(std::ostream& out, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    out << heading << " (" << lines.size() << "):\n";
    for (const std::string& line : lines) {
        out << "  " << line << '\n';
    }
}

// Takes the lock against a running novek; when another program holds it,
// says which and returns false.
bool TakeLock(const LockAgainstNovek& lock, const std::string& file, std::ostream& err) {
    // The callback is called once, and what it took stays held by the caller of RunIcal after this
    // returns, which is why nothing here releases it.
    const LockOutcome locked = lock();
    if (locked.Taken) {
        return true;
    }
    // The holder's name picks the wording. An unknown holder is treated as novek itself, the same
    // name that LockOutcome assumes when it is built from a plain false.
    if (locked.Holder == "novek-ical") {
        err << "novek-ical: another novek-ical is importing for this user; try again when it "
               "has ended. "
            << file << " is unchanged.\n";
    } else if (locked.Holder.empty() || locked.Holder == "novek") {
        err << "novek-ical: novek is running; it would overwrite " << file
            << " when it ends. Close it, then import again.\n";
    } else {
        err << "novek-ical: " << locked.Holder << " holds novek's lock; " << file
            << " is unchanged. Try again when it has ended.\n";
    }
    return false;
}

// Prints the counts first, then what was stored otherwise, what was skipped, and the hints. A dry
// run differs in the verb alone, since its counts come from the same import into memory.
void PrintReport(const ImportReport& report, const std::string& file, bool dryRun,
                 std::ostream& out) {
    out << (dryRun ? "would add " : "added ") << report.AddedEvents << " events and "
        << report.AddedToDos << " to-do entries to " << file << '\n';
    PrintReport(out, "stored otherwise", report.Changed);
    PrintReport(out, "skipped", report.Skipped);
    for (const std::string& hint : report.Hints) {
        out << "note: " << hint << '\n';
    }
}

// What the options of the command line set. RunIcal fills it before it knows the command, then
// rejects the options that the command does not take.
struct ImportRun {
    bool DryRun = false;
    ImportOptions Options;
};

int Import(const std::string& icsFile, const std::string& file, const ImportRun& run,
           const TodayDate& today, std::int16_t language, std::ostream& out, std::ostream& err,
           const LockAgainstNovek& lock) {
    std::string ics;
    // The limit is one byte above the allowed size: a file of exactly kMaxImportBytes passes,
    // while a longer one yields that extra byte and is caught by the size check below.
    if (const IoResult read = ReadWholeFile(icsFile, kMaxImportBytes + 1, ics); !read.Ok()) {
        err << "novek-ical: cannot read " << icsFile << ": " << std::strerror(read.Errno) << '\n';
        return 1;
    }
    if (ics.size() > kMaxImportBytes) {
        // Shifting right by 20 divides by 1048576 and turns the byte limit into MiB for the
        // message.
        err << "novek-ical: " << icsFile << " is larger than " << (kMaxImportBytes >> 20)
            << " MiB; nothing was imported\n";
        return 1;
    }
    // The file is read whole before the lock is taken: a novek that starts
    // meanwhile is kept waiting only for the calendar's load and save.
    const ParsedICalendar parsed =
        ParseICalendar(ics, LoadText(language, kTextEveryYear, 6), run.Options);
    // Swapping with a temporary gives the buffer back at once; clear() would keep its capacity
    // while the calendar is loaded.
    std::string().swap(ics);
    if (!parsed.Parsed) {
        err << "novek-ical: " << icsFile << " cannot be imported: " << parsed.Error << '\n';
        return 1;
    }
    // Held from the read of the calendar to its save, so that a novek that
    // starts meanwhile cannot write over the import when it ends.
    if (!run.DryRun && !TakeLock(lock, file, err)) {
        return 1;
    }
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    // The import is applied to the loaded document also in a dry run, so its report tells what a
    // real run would do. The change is lost when `doc` goes out of scope.
    const ImportReport report = ApplyImport(parsed, doc, today);
    // When nothing was added, the file is left as it is and no save is tried.
    if (!run.DryRun && report.AddedEvents + report.AddedToDos > 0) {
        if (!SaveCalendarTelling(doc, file, language, err)) {
            err << "novek-ical: nothing was imported\n";
            return 1;
        }
    }
    PrintReport(report, file, run.DryRun, out);
    return 0;
}

int Contacts(const std::string& in, const std::string& file, bool dryRun, const TodayDate& today,
             std::int16_t language, std::ostream& out, std::ostream& err,
             const LockAgainstNovek& lock) {
    std::string text;
    std::string error;
    if (!ReadAddressBook(in, text, error)) {
        err << "novek-ical: " << error << '\n';
        return 1;
    }
    // Read and understood before the lock is taken, so that a slow read
    // never keeps novek from starting.
    const ContactDates dates = ReadContactDates(text);
    // An input without a single card is an error. Cards that lead to no new event are not: they
    // report 0 events and return 0.
    if (dates.Cards == 0) {
        err << "novek-ical: " << in << " holds no vCard\n";
        return 1;
    }
    if (!dryRun && !TakeLock(lock, file, err)) {
        return 1;
    }
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    const ContactsReport report = ImportContactDates(dates, doc, language);
    // As in Import, the document is changed in memory in both modes, and the file is written only
    // when there is something new and this is no dry run.
    if (!dryRun && report.Added > 0) {
        if (!SaveCalendarTelling(doc, file, language, err)) {
            return 1;
        }
    }
    out << (dryRun ? "would add " : "added ") << report.Added << " events from " << dates.Cards
        << " cards to " << file << '\n';
    PrintReport(out, "stored otherwise", report.Changed);
    PrintReport(out, "skipped", report.Skipped);
    return 0;
}

}  // namespace

bool SaveCalendarTelling(TTerminDatei& doc, const std::string& file, std::int16_t language,
                         std::ostream& err) {
    const IoResult saved = SaveCalendar(doc, file, language);
    if (!saved.Ok()) {
        // The save's own message is preferred; the general wording stands in when it brought none.
        err << "novek-ical: "
            << (saved.Message ? TerminalText(saved.Message->Text) : "cannot write " + file) << '\n';
        return false;
    }
    if (saved.Notice) {
        err << "novek-ical: " << TerminalText(saved.Notice->Text) << '\n';
    }
    return true;
}

int RunIcal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock) {
    // sync has options of its own that the loop below would refuse, so it branches off before,
    // with its name removed. It must be the first argument to be recognised.
    if (!args.empty() && args[0] == "sync") {
        return RunSync(std::vector<std::string>(args.begin() + 1, args.end()), out, err, lock);
    }
    std::vector<std::string> positional;
    ImportRun run;
    // Options may stand anywhere among the other arguments. They are handled from left to right,
    // so --help answers at once unless an unknown option came before it.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--dry-run") {
            run.DryRun = true;
        } else if (arg == "--holidays") {
            run.Options.AllHolidays = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "novek-ical: unknown option " << arg << " (see novek-ical --help)\n";
            return 2;
        } else {
            // A lone "-" has length 1 and ends up here too; Export's caller reads it as standard
            // output.
            positional.push_back(arg);
        }
    }
    const std::string command = positional.empty() ? std::string() : positional[0];
    // The command word counts as a positional, so "export a.kal" has 2 and "export a.kal out.ics"
    // has 3. Options that a command does not use make it a usage error, so --dry-run is not
    // silently ignored by an export that writes.
    const bool exportOk = command == "export" && !run.DryRun && !run.Options.AllHolidays &&
                          (positional.size() == 2 || positional.size() == 3);
    const bool importOk = command == "import" && positional.size() == 3;
    const bool contactsOk =
        command == "contacts" && positional.size() == 3 && !run.Options.AllHolidays;
    if (!exportOk && !importOk && !contactsOk) {
        err << "novek-ical: expected export FILE [OUT.ics], import IN.ics FILE [--dry-run] "
               "[--holidays] or contacts IN.vcf FILE [--dry-run] (see novek-ical --help)\n";
        return 2;
    }
    // The settings are read only after the arguments have been accepted, so a usage error is
    // reported without touching them.
    const std::int16_t language = LanguageOfSettings();
    // Read once, so that the load and the import agree on the day even
    // across midnight.
    const TodayDate today = TodayDate::FromSystemClock();
    if (exportOk) {
        // Standard output by its name is the stream itself, also where it
        // is redirected into a file (which a replacement would truncate,
        // or append to no more).
        const bool toStdout =
            positional.size() == 2 || positional[2] == "-" || positional[2] == "/dev/stdout";
        return Export(positional[1], toStdout ? nullptr : &positional[2], today, language, out,
                      err);
    }
    if (contactsOk) {
        return Contacts(positional[1], positional[2], run.DryRun, today, language, out, err, lock);
    }
    return Import(positional[1], positional[2], run, today, language, out, err, lock);
}

}  // namespace novek
