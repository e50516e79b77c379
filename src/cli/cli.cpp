#include "cli/cli.hpp"

#include <string_view>

#include "app/start_settings.hpp"
#include "cli/autostart.hpp"
#include "model/calendar.hpp"
#include "model/event_line.hpp"
#include "model/termin_datei.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

constexpr std::string_view kUsage =
    "usage: novek-cli [OPTIONS] COMMAND [FILE]\n"
    "       novek-cli autostart on|off|status\n"
    "\n"
    "Shows what Novek's dialogs show for a calendar file (.kal), as UTF-8 text.\n"
    "Every option and FILE default to Novek's settings file\n"
    "($XDG_CONFIG_HOME/novek/novek.ini or ~/.config/novek/novek.ini), read as the\n"
    "program reads it; novek-cli never writes the settings or the calendar.\n"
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
    "  autostart on|off|status\n"
    "                   writes, removes or reports the login entry\n"
    "                   $XDG_CONFIG_HOME/autostart/novek.desktop, which starts the\n"
    "                   novek beside novek-cli with /E (the reminders once a day);\n"
    "                   off removes only an entry that autostart on wrote. This is\n"
    "                   the only file that novek-cli writes.\n"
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
    "  --help             show this text\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read or is no usable calendar\n"
    "(the reason goes to standard error), or an autostart entry that cannot be\n"
    "written or is not novek-cli's, 2 a usage error.\n";

struct Options {
    std::string Command;
    std::optional<std::string> File;
    std::string Date;
    std::optional<std::string> Ahead;
    std::optional<std::string> Back;
    std::optional<std::string> Holidays;
    bool UsDate = false;
    std::optional<std::int16_t> Language;
    bool Help = false;
};

// The message box text on a terminal: "\r" breaks the line there too.
std::string ForTerminal(std::string text) {
    for (char& c : text) {
        if (c == '\r') {
            c = '\n';
        }
    }
    return text;
}

std::string Utf8(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// Parses the arguments; on a usage error returns its one-line reason.
std::string Parse(const std::vector<std::string>& args, Options& o) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= args.size()) {
                return false;
            }
            value = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--us-date") {
            if (hasValue) {
                return "--us-date takes no value";
            }
            o.UsDate = true;
        } else if (arg == "--date" || arg == "--ahead" || arg == "--back" || arg == "--holidays" ||
                   arg == "--lang") {
            if (!takeValue()) {
                return arg + " needs a value";
            }
            if (arg == "--date") {
                o.Date = value;
            } else if (arg == "--ahead") {
                o.Ahead = value;
            } else if (arg == "--back") {
                o.Back = value;
            } else if (arg == "--holidays") {
                o.Holidays = value;
            } else {
                if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                    return "--lang takes a language index of 0 to 5";
                }
                o.Language = static_cast<std::int16_t>(value[0] - '0');
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return "unknown option " + arg;
        } else if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
            break;
        } else {
            positional.push_back(arg);
        }
    }
    if (o.Help) {
        return {};
    }
    if (positional.empty()) {
        return "missing command: reminders, events, todo, settings or autostart";
    }
    o.Command = positional[0];
    if (o.Command == "autostart") {
        if (positional.size() != 2 ||
            (positional[1] != "on" && positional[1] != "off" && positional[1] != "status")) {
            return "autostart takes on, off or status";
        }
        o.File = positional[1];
        return {};
    }
    if (o.Command != "reminders" && o.Command != "events" && o.Command != "todo" &&
        o.Command != "settings") {
        return "unknown command " + o.Command;
    }
    const std::size_t most = o.Command == "settings" ? 1 : 2;
    if (positional.size() > most) {
        return "too many arguments";
    }
    if (positional.size() == 2) {
        o.File = positional[1];
    }
    return {};
}

// Reads the settings under the key names of `fileLanguage`, as the program
// does, and prints them under those of the language in effect.
void PrintSettings(SettingsStore& store, const StartSettings& start, std::int16_t fileLanguage,
                   OutputBuffer& out) {
    const TSetupTransfer& setup = start.Setup;
    std::vector<std::pair<std::uint16_t, std::string>> values;
    for (const SettingKey& key : SettingKeys()) {
        // What the end of a run would write, else what the file holds.
        std::string value;
        if (auto text = ShutdownSettingText(setup, start.LastRunDay, key.KeyId)) {
            value = key.Kind == SettingKind::Path ? *text : Utf8(*text);
        } else if (key.Kind == SettingKind::Number) {
            value = FormatInt("%i", store.ReadIntDefaulted(fileLanguage, key.KeyId));
        } else {
            value = Utf8(store.ReadDefaulted(fileLanguage, key.KeyId, 255));
        }
        values.emplace_back(key.KeyId, std::move(value));
    }
    for (const auto& [keyId, value] : values) {
        out << Utf8(LoadText(setup.Language, keyId, 255)) << '=' << value << '\n';
    }
    out << kLanguageKey << '=' << setup.Language << '\n';
}

}  // namespace

int RunCli(const std::vector<std::string>& args, OutputBuffer& out, OutputBuffer& err) {
    Options o;
    const std::string usageError = Parse(args, o);
    if (!usageError.empty()) {
        err << "novek-cli: " << usageError << " (see novek-cli --help)\n";
        err.Flush();
        return 2;
    }
    if (o.Help) {
        out << kUsage;
        return 0;
    }
    if (o.Command == "autostart") {
        return RunAutostart(*o.File, AutostartEntryPath(), NovekBesideThisProgram(), out, err);
    }
    TodayDate today;
    if (o.Date.empty()) {
        today = TodayDate::FromSystemClock();
    } else if (auto parsed = TodayDate::Parse(o.Date)) {
        today = *parsed;
    } else {
        err << "novek-cli: --date takes a valid date YYYY-MM-DD (see novek-cli --help)\n";
        err.Flush();
        return 2;
    }
    // The settings as the program reads them: the language first, then every
    // setting under the key names of that language.
    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore store(profile);
    const std::int16_t language = ReadLanguageSetting(store);
    StartSettings start = ReadStartSettings(store, today, language);
    TSetupTransfer& setup = start.Setup;
    if (o.Ahead) {
        setup.VorlaufText = o.Ahead->substr(0, 3);
    }
    if (o.Back) {
        setup.NachlaufText = o.Back->substr(0, 3);
    }
    if (o.Holidays) {
        setup.SetHolidayText(*o.Holidays);
    }
    if (o.UsDate) {
        setup.UsDate = true;
    }
    if (o.Language) {
        setup.Language = *o.Language;
    }
    if (o.File) {
        setup.FileName = *o.File;
    }
    if (o.Command == "settings") {
        PrintSettings(store, start, language, out);
        return out.Flush() ? 0 : 1;
    }
    if (setup.FileName.empty()) {
        err << "novek-cli: no calendar file given and none in the settings (see novek-cli "
               "--help)\n";
        err.Flush();
        return 2;
    }

    const ReminderSettings settings =
        ReminderSettingsOf(setup, StrToNum(setup.VorlaufText), StrToNum(setup.NachlaufText));

    TTerminDatei doc;
    const IoResult loaded = doc.LoadFile(setup.FileName, today, setup.Language);
    if (loaded.Message) {
        err << ForTerminal(loaded.Message->Text) << "\n";
        err.Flush();
    }
    if (!doc.IsUsable() || !loaded.Ok()) {
        return 1;
    }

    if (o.Command == "reminders") {
        out << Utf8(HeaderTitle(today, settings.UsDate, setup.Language)) << '\t'
            << Utf8(WeekText(today, setup.Language)) << '\t'
            << Utf8(DayOfYearMark(today, setup.Language)) << '\n';
        out << Utf8(HeaderSentence(settings.LeadDays, setup.Language)) << '\n';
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
    return out.Flush() ? 0 : 1;
}

}  // namespace novek
