/*
 * Runs one novek-cli command and turns its outcome into the exit status. RunCli parses the
 * arguments, answers help and the two login-entry commands at once, and passes the others to
 * RunCommand by way of WithCommandSettings, which supplies the settings, the store and today's
 * date. RunCommand deals first with settings and holidays, which do not use the shared calendar
 * load, then loads one calendar for the remaining commands and prints from it. Results go to `out`
 * as UTF-8 and the reasons for a refusal to `err`.
 */
#include "cli/cli.hpp"

#include <array>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "cli/autostart.hpp"
#include "cli/holidays_command.hpp"
#include "command/command_options.hpp"
#include "model/calendar.hpp"
#include "model/event_line.hpp"
#include "model/termin_datei.hpp"
#include "reminders/reminder_list.hpp"
#include "report/recording_canvas.hpp"
#include "report/report.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

// RunCli sends this text to `out` as it stands. The adjacent literals join into one string, so
// each line has to bring its own \n. The defaults and file names in it are plain words: a default
// changed in the code has to be changed here as well.
constexpr std::string_view kUsage =
    "usage: novek-cli [OPTIONS] COMMAND [FILE]\n"
    "       novek-cli autostart on|off|status\n"
    "       novek-cli notify on|off|status\n"
    "       novek-cli [OPTIONS] holidays regions|list REGION [YEAR...]\n"
    "       novek-cli [OPTIONS] holidays add REGION [YEAR...] [--file FILE]\n"
    "\n"
    "Shows what Novek's dialogs show for a calendar file (.kal), as UTF-8 text.\n"
    "Every option and FILE default to Novek's settings file\n"
    "($XDG_CONFIG_HOME/novek/novek.ini or ~/.config/novek/novek.ini), read as the\n"
    "program reads it; novek-cli never writes the settings, and the calendar only\n"
    "with holidays add.\n"
    "\n"
    "Commands:\n"
    "  reminders FILE   line 1: the weekday and date, the calendar week and the day\n"
    "                   of the year, separated by tabs; line 2: the sentence that\n"
    "                   sums up the window; then one line per due event: date,\n"
    "                   tab, label, tab, description (or \"Es liegt nichts an.\")\n"
    "  events FILE      one line per event in list order: date and two-digit year,\n"
    "                   tab, duration (D01), tab, description\n"
    "  todo FILE        the to-do texts in list order (or \"ToDo-Liste leer.\")\n"
    "  settings         every setting in effect, one key=value line each, under\n"
    "                   the key names of the language in effect\n"
    "  layout reminders|events FILE\n"
    "                   the printed report of the current reminders or of all\n"
    "                   events, one drawing operation per line, tab-separated:\n"
    "                   doc TITLE, page N ORIGIN, text FONT ALIGN X Y TEXT (FONT\n"
    "                   title, date or desc; ALIGN 6 top centre, 2 top right,\n"
    "                   8 bottom left), line X1 Y1 X2 Y2, endpage, enddoc\n"
    "  autostart on|off|status\n"
    "                   writes, removes or reports the login entry\n"
    "                   $XDG_CONFIG_HOME/autostart/novek.desktop, which starts the\n"
    "                   novek beside novek-cli with /E (the reminders once a day);\n"
    "                   off removes only an entry that autostart on wrote.\n"
    "  notify on|off|status\n"
    "                   the same for $XDG_CONFIG_HOME/autostart/novek-notify.desktop,\n"
    "                   which starts the novek-notify beside novek-cli at login (the\n"
    "                   reminders as desktop notifications through the day). Both\n"
    "                   may be on. These two entries and the calendar of holidays\n"
    "                   add are the only files that novek-cli writes.\n"
    "  holidays regions the regions whose public holidays novek-cli knows: the\n"
    "                   ISO 3166 code, tab, the name\n"
    "  holidays list REGION [YEAR...]\n"
    "                   the public holidays of REGION in the years (default: this\n"
    "                   year and the next), one a line: YYYY-MM-DD, tab, the name\n"
    "                   in the language in effect where it has one, else in the\n"
    "                   region's own\n"
    "  holidays add REGION [YEAR...] [--file FILE]\n"
    "                   adds them to the calendar (--file, else the one of the\n"
    "                   settings) as events marked as holidays: a day of the same\n"
    "                   date every year as a yearly event, the others as one-time\n"
    "                   events of their year. Adds nothing twice, saves the\n"
    "                   calendar atomically, and refuses while novek is running.\n"
    "\n"
    "Options:\n"
    "  --date YYYY-MM-DD  today's date (default: the system's local date)\n"
    "  --ahead N          days ahead (setting Vorlauf, else 7), read as the setting\n"
    "                     is: at most three characters, leading digits only\n"
    "  --back N           days back (setting Nachlauf, else 0), read the same way\n"
    "  --us-date          show dates month first, 12/24 instead of 24.12.\n"
    "                     (setting USDatum, else off)\n"
    "  --holidays FLAGS   eight characters 0 or 1: widen the back window over free\n"
    "                     days, then Sunday to Saturday as free days\n"
    "                     (setting Feiertage, else 01000001)\n"
    "  --lang N           language: 0 Deutsch, 1 English, 2 Francais, 3 Italiano,\n"
    "                     4 Espanol, 5 Plattdeutsch (setting Language, else 0)\n"
    "  --device HORZRES,VERTRES,LOGPIXELSX,LOGPIXELSY\n"
    "                     layout: the printer's size and resolution in pixels\n"
    "                     (default 2400,3200,300,300)\n"
    "  --metrics T,AVG,HDATE,HDESC\n"
    "                     layout: the title's text height, the date font's average\n"
    "                     character width, the cell heights of the date and\n"
    "                     description fonts (default 80,22,56,56)\n"
    "  --margin TEXT      layout: left margin in centimetres (setting DruckRand,\n"
    "                     else 1.0)\n"
    "  --lines 0|1        layout: ruled lines (setting DruckLinien, else 1)\n"
    "  --months 0|1       layout: month-name rows (setting DruckMonate, else 0)\n"
    "  --help             show this text\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read or is no usable calendar\n"
    "(the reason goes to standard error), an autostart entry that cannot be\n"
    "written or is not novek-cli's, or a calendar that holidays add cannot write\n"
    "or that a running novek holds, 2 a usage error or an unknown region.\n";

// Texts from the catalogue and the calendar are in CP1252, where ä is the single byte 0xE4, which
// is not valid UTF-8 by itself. Each such text must pass through here exactly once: a second pass
// would take the two bytes of a converted ä for two characters. Text that is UTF-8 already stays
// out.
std::string Utf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// Reads the settings under the key names of `fileLanguage`, as the program
// does, and prints them under those of the language in effect.
void PrintSettings(SettingsStore& store, const StartSettings& start, std::int16_t fileLanguage,
                   OutputBuffer& out) {
    const TSetupTransfer& setup = start.Setup;
    // The values are kept with key ids, not names, because two languages are at work: the store is
    // read under the names of `fileLanguage`, while the loop below prints the names of
    // setup.Language. The two differ when the language in effect is not the one the file was
    // written in.
    std::vector<std::pair<std::uint16_t, std::string>> values;
    for (const SettingKey& key : SettingKeys()) {
        // What the end of a run would write, else what the file holds.
        std::string value;
        if (auto text = ShutdownSettingText(setup, start.LastRunDay, key.KeyId)) {
            // A path is printed byte for byte; the other texts are CP1252 and are converted.
            value = key.Kind == SettingKind::Path ? *text : Utf8(*text);
        } else if (key.Kind == SettingKind::Number) {
            // The number is read and formatted anew, so the output shows the value as it was
            // understood, not the characters in the file.
            value = FormatInt("%i", store.ReadIntDefaulted(fileLanguage, key.KeyId));
        } else {
            value = Utf8(store.ReadDefaulted(fileLanguage, key.KeyId, 255));
        }
        values.emplace_back(key.KeyId, std::move(value));
    }
    for (const auto& [keyId, value] : values) {
        out << Utf8(LoadText(setup.Language, keyId, 255)) << '=' << value << '\n';
    }
    // The language comes last and under a constant key, since the names of the other keys depend
    // on it and its own cannot.
    out << kLanguageKey << '=' << setup.Language << '\n';
}

// One command of the calendar, once the settings are read.
int RunCommand(const CommandOptions& o, const CommandInput& in, OutputBuffer& out,
               OutputBuffer& err, const std::string& program, const HolidaysLock& lock) {
    const TodayDate& today = in.Today;
    const TSetupTransfer& setup = in.Start.Setup;
    // Comes before the calendar is loaded, so the settings can be shown even when the calendar
    // they name is missing or damaged.
    if (o.Command == "settings") {
        PrintSettings(in.Store, in.Start, in.FileLanguage, out);
        return out.Flush() ? 0 : 1;
    }
    // Has to stay ahead of LoadCommandCalendar: RunHolidays loads the calendar itself, for add
    // alone, and must hold the lock before it reads.
    if (o.Command == "holidays") {
        HolidaysRequest request;
        std::string holidaysError = ParseHolidays(o.HolidayArgs, request);
        // Each further check runs only while no error is set, so the first one found is reported.
        // `holidays list --file x.kal` without a region is told about the region, not about
        // --file.
        if (holidaysError.empty() && o.FileOption && request.Action != "add") {
            holidaysError = "--file belongs to holidays add";
        }
        // The file given with --file wins over the one of the settings. It may be empty for
        // regions and list, which open no calendar; for add the next check turns that into a usage
        // error.
        request.File = o.FileOption.value_or(setup.FileName);
        if (holidaysError.empty() && request.Action == "add" && request.File.empty()) {
            holidaysError = "no calendar file given (--file) and none in the settings";
        }
        if (!holidaysError.empty()) {
            return UsageError(err, program, holidaysError);
        }
        // RunHolidays reads a null handle as a running novek. A caller without a lock therefore
        // gets one that yields null, and add refuses with status 1, while regions and list never
        // ask for it. Calling the empty `lock` itself would throw.
        const HolidaysLock none = [] { return std::shared_ptr<void>(); };
        return RunHolidays(request, today, setup.Language, lock ? lock : none, out, err);
    }
    const ReminderSettings settings = ReminderSettingsOf(setup);

    TTerminDatei doc;
    // The reminders need only the events that are due: the others are read
    // and checked as always, but not kept.
    KeepEvent keep;
    // For the other commands `keep` stays empty, as they work from the full list of events. The
    // lambda refers to `today` and `settings`, so both must live until the load is done.
    if (o.Command == "reminders") {
        keep = [&](const TTermin& event) { return IsDue(event, today, settings); };
    }
    // A nonzero status ends the command before anything has been printed to `out`.
    if (const int status = LoadCommandCalendar(doc, setup, today, keep, err, program)) {
        return status;
    }

    if (o.Command == "layout") {
        // The print settings as the reports read them, unless given here.
        const ReportSettings print = CommandReportSettings(in.Store, o, setup.Language);
        // The recording canvas writes to a stream; only this command needs one.
        std::ostringstream recorded;
        // The drawing operations collect in `recorded` and reach `out` only after the test of
        // `refused`, so a report that is refused leaves no partial page in the output.
        RecordingCanvas canvas(recorded, o.Device, o.Metrics);
        NoProgress progress;
        std::optional<UserMessage> refused;
        // Any report other than reminders is printed as the list of all events, so a third kind
        // would need a branch of its own. The reminders are built with the same day and settings
        // as in the reminders command, which keeps the two in step.
        if (o.Report == "reminders") {
            const auto reminders = BuildReminders(doc.Events, today, settings);
            refused = PrintReminders(canvas, progress, reminders, today, settings.LeadDays,
                                     settings.UsDate, print, setup.Language);
        } else {
            refused = PrintAllEvents(canvas, progress, doc.Events, settings.UsDate, print,
                                     setup.Language);
        }
        // A margin without room for the columns prints nothing, as on paper.
        if (refused) {
            err << TerminalText(refused->Text) << '\n';
            return 1;
        }
        out << recorded.str();
    } else if (o.Command == "reminders") {
        out << Utf8(HeaderTitle(today, settings.UsDate, setup.Language)) << '\t'
            << Utf8(WeekText(today, setup.Language)) << '\t'
            << Utf8(DayOfYearMark(today, setup.Language)) << '\n';
        out << Utf8(HeaderSentence(settings.LeadDays, setup.Language)) << '\n';
        // `doc` holds only the events that passed IsDue during the load. This call must use the
        // same `today` and `settings` as that test, or an event dropped there would be missing
        // here.
        const auto reminders = BuildReminders(doc.Events, today, settings);
        for (const auto& line : ReminderLines(reminders, setup.Language)) {
            out << Utf8(line) << '\n';
        }
    } else if (o.Command == "events") {
        doc.Events.ForEach(
            [&](const TTermin& t) { out << Utf8(EventListLine(t, settings.UsDate)) << '\n'; });
    } else {
        if (doc.ToDos.Empty()) {
            out << Utf8(LoadText(setup.Language, kTextToDoListEmpty, 80)) << '\n';
        }
        doc.ToDos.ForEach([&](const std::string& text) { out << Utf8(text) << '\n'; });
    }
    // Buffered text can fail as late as the moment it is written, on a full disk for example, so
    // the status is decided by Flush and not before it.
    return out.Flush() ? 0 : 1;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, OutputBuffer& out, OutputBuffer& err,
           const HolidaysLock& lock) {
    const std::string program = "novek-cli";
    CommandOptions o;
    // An empty string means that the arguments were accepted; any other is the message for the
    // user.
    const std::string usageError = ParseCommandOptions(args, o);
    if (!usageError.empty()) {
        return UsageError(err, program, usageError);
    }
    // Tested before the commands, so that --help beside a command shows the text and runs nothing.
    if (o.Help) {
        out << kUsage;
        return 0;
    }
    // For autostart and notify the word on, off or status arrives in o.File. Both dereference it,
    // so ParseCommandOptions has to leave a value there for these two. They come before the
    // settings are read, since a login entry depends on none of them.
    if (o.Command == "autostart") {
        return RunAutostart(*o.File, AutostartEntryPath(), NovekBesideThisProgram(), out, err);
    }
    if (o.Command == "notify") {
        return RunLoginEntry(kNotifyLoginEntry, *o.File, LoginEntryPath(kNotifyLoginEntry),
                             ProgramBesideThisProgram(kNotifyLoginEntry.Program), out, err);
    }
    // The remaining commands need the settings, which WithCommandSettings hands to the callback as
    // `in`. The callback's result is the exit status of the command.
    return WithCommandSettings(o, err, program, [&](const CommandInput& in) {
        return RunCommand(o, in, out, err, program, lock);
    });
}

}  // namespace novek
