/*
 * Turns an argument list into a CommandOptions and runs a command on the stored settings with
 * those options laid over them. Parsing first walks the arguments, taking options in any order and
 * gathering the rest as positional ones, and then checks these against the command.
 * WithCommandSettings uses the result to build the CommandInput for its callback, which holds what
 * LoadCommandCalendar and CommandReportSettings work on. Parsing returns its errors as text; the
 * later steps write theirs to `err` and return an exit status.
 */
#include "command/command_options.hpp"

#include <array>

#include "app/calendar_file_messages.hpp"
#include "app/settings_store.hpp"
#include "text/cp1252.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

// "a,b,c,d": four decimal numbers, none negative.
bool ParseFour(const std::string& text, std::array<int, 4>& values) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // The fourth number runs to the end of the text, so in "1,2,3,4,5" it is "4,5" and fails
        // the digit test on the comma.
        const std::size_t end = k < 3 ? text.find(',', pos) : text.size();
        // Five digits at most keep v within 99999, so it cannot overflow before the range check.
        // Leading zeros count too: 00012 passes as 12, 000012 does not.
        if (end == std::string::npos || end == pos || end - pos > 5) {
            return false;
        }
        int v = 0;
        for (std::size_t c = pos; c < end; ++c) {
            if (text[c] < '0' || text[c] > '9') {
                return false;
            }
            v = v * 10 + (text[c] - '0');
        }
        if (v > 32767) {
            return false;
        }
        values[k] = v;
        pos = end + 1;
    }
    return true;
}

}  // namespace

std::string ParseCommandOptions(const std::vector<std::string>& args, CommandOptions& o) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        // Only the first equals sign splits, so --file=a=b gives the value "a=b". With --date= the
        // value is empty but still counts as given.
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
            // Moving i on keeps the loop from reading the value again as an argument. The next
            // argument is taken whatever it looks like, so "--ahead -5" gives "-5".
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
        } else if (arg == "--device" || arg == "--metrics" || arg == "--margin" ||
                   arg == "--lines" || arg == "--months") {
            if (!takeValue()) {
                return arg + " needs a value";
            }
            std::array<int, 4> four{};
            if (arg == "--device") {
                if (!ParseFour(value, four)) {
                    return "--device takes HORZRES,VERTRES,LOGPIXELSX,LOGPIXELSY, four numbers "
                           "of 0 to 32767";
                }
                o.Device = {four[0], four[1], four[2], four[3]};
            } else if (arg == "--metrics") {
                if (!ParseFour(value, four)) {
                    return "--metrics takes T,AVG,HDATE,HDESC, four numbers of 0 to 32767";
                }
                o.Metrics = {four[0], four[1], four[2], four[3]};
            } else if (arg == "--margin") {
                o.Margin = value;
            } else {
                if (value != "0" && value != "1") {
                    return arg + " takes 0 or 1";
                }
                (arg == "--lines" ? o.Lines : o.Months) = value == "1";
            }
        } else if (arg == "--file") {
            if (!takeValue()) {
                return arg + " needs a value";
            }
            o.FileOption = value;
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
            // A lone "-" is too short for this branch and becomes a positional argument.
            return "unknown option " + arg;
        } else if (arg == "--") {
            // Everything after "--" is positional, even with a leading dash. When "--" comes last,
            // the range is empty.
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
            break;
        } else {
            positional.push_back(arg);
        }
    }
    // An option error found in the loop has already returned by now, so it wins over --help.
    if (o.Help) {
        return {};
    }
    if (positional.empty()) {
        return "missing command: reminders, events, todo, settings, layout, autostart, notify or "
               "holidays";
    }
    o.Command = positional[0];
    if (o.FileOption && o.Command != "holidays") {
        return "--file belongs to holidays add";
    }
    if (o.Command == "holidays") {
        // These arguments are passed on unchecked; ParseHolidays judges them.
        o.HolidayArgs.assign(positional.begin() + 1, positional.end());
        return {};
    }
    if (o.Command == "autostart" || o.Command == "notify") {
        if (positional.size() != 2 ||
            (positional[1] != "on" && positional[1] != "off" && positional[1] != "status")) {
            return o.Command + " takes on, off or status";
        }
        // For these two commands File carries the word on, off or status, not a file name.
        o.File = positional[1];
        return {};
    }
    if (o.Command != "reminders" && o.Command != "events" && o.Command != "todo" &&
        o.Command != "settings" && o.Command != "layout") {
        return "unknown command " + o.Command;
    }
    if (o.Command == "layout") {
        if (positional.size() < 2 || (positional[1] != "reminders" && positional[1] != "events")) {
            return "layout takes the report: reminders or events";
        }
        o.Report = positional[1];
        // Dropping "layout" puts the report in front, so the checks below fit it as they fit the
        // other commands: "layout events a" becomes "events a", with the file at index 1. Command
        // itself stays "layout".
        positional.erase(positional.begin());
    }
    // The count includes the command: settings stands alone, the others may be followed by one
    // file.
    const std::size_t most = o.Command == "settings" ? 1 : 2;
    if (positional.size() > most) {
        return "too many arguments";
    }
    if (positional.size() == 2) {
        o.File = positional[1];
    }
    return {};
}

int UsageError(OutputBuffer& err, const std::string& program, const std::string& reason) {
    err << program << ": " << reason << " (see " << program << " --help)\n";
    err.Flush();
    return 2;
}

int WithCommandSettings(const CommandOptions& o, OutputBuffer& err, const std::string& program,
                        const std::function<int(const CommandInput&)>& run) {
    TodayDate today;
    // An empty Date means no --date or an empty one; both use the system clock.
    if (o.Date.empty()) {
        today = TodayDate::FromSystemClock();
    } else if (auto parsed = TodayDate::Parse(o.Date)) {
        today = *parsed;
    } else {
        return UsageError(err, program, "--date takes a valid date YYYY-MM-DD");
    }
    // The settings as the program reads them: the language first, then every
    // setting under the key names of that language.
    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore store(profile);
    const std::int16_t language = ReadLanguageSetting(store);
    StartSettings start = ReadStartSettings(store, today, language);
    TSetupTransfer& setup = start.Setup;
    if (o.Ahead) {
        // At most three characters are kept: 1234 becomes 123, and a shorter text stays whole.
        setup.VorlaufText = o.Ahead->substr(0, 3);
    }
    if (o.Back) {
        setup.NachlaufText = o.Back->substr(0, 3);
    }
    if (o.Holidays) {
        setup.SetHolidayText(*o.Holidays);
    }
    if (o.UsDate) {
        // The option can only switch the US date on; without it the stored setting stands.
        setup.UsDate = true;
    }
    if (o.Language) {
        // Only the language in effect changes. The local `language` keeps the one whose key names
        // the file uses, and goes on to the callback as FileLanguage.
        setup.Language = *o.Language;
    }
    if (o.File) {
        setup.FileName = *o.File;
    }
    // The callback gets references to locals of this function, so it must not keep them after it
    // returns.
    return run({today, store, start, language});
}

int LoadCommandCalendar(TTerminDatei& doc, const TSetupTransfer& setup, const TodayDate& today,
                        const KeepEvent& keep, OutputBuffer& err, const std::string& program) {
    if (setup.FileName.empty()) {
        return UsageError(err, program, "no calendar file given and none in the settings");
    }
    const IoResult loaded = LoadCalendar(doc, setup.FileName, today, setup.Language, keep);
    // The message is tested apart from the status, so a message alone does not make the result 1.
    if (loaded.Message) {
        err << TerminalText(loaded.Message->Text) << "\n";
        err.Flush();
    }
    return doc.IsUsable() && loaded.Ok() ? 0 : 1;
}

ReportSettings CommandReportSettings(SettingsStore& store, const CommandOptions& o,
                                     std::int16_t language) {
    ReportSettings print = ReadReportSettings(store, language);
    if (o.Margin) {
        // A margin that Windows-1252 cannot express becomes "?" instead of ending the command
        // here.
        print.MarginText = Utf8ToCp1252(*o.Margin).value_or("?");
    }
    if (o.Lines) {
        print.Lines = *o.Lines;
    }
    if (o.Months) {
        print.Months = *o.Months;
    }
    return print;
}

}  // namespace novek
