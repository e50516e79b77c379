#include "ical/ical_tool.hpp"

#include <cstring>
#include <ctime>
#include <ostream>
#include <string_view>

#include "app/start_settings.hpp"
#include "ical/contacts_import.hpp"
#include "ical/ical_export.hpp"
#include "ical/ical_import.hpp"
#include "model/termin_datei.hpp"
#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

constexpr std::string_view kUsage =
    "usage: novek-ical export FILE [OUT.ics]\n"
    "       novek-ical import IN.ics FILE [--dry-run]\n"
    "       novek-ical contacts IN.vcf FILE [--dry-run]\n"
    "\n"
    "export  writes the calendar FILE (.kal) as iCalendar (RFC 5545) to OUT.ics,\n"
    "        or to standard output: all-day events on the days where Novek shows\n"
    "        them, yearly events repeating yearly, own lead days as alarms, the\n"
    "        holiday flag as the category HOLIDAY, the to-do list as VTODOs.\n"
    "import  adds to the calendar FILE what it can hold of IN.ics and reports\n"
    "        what it skipped and why. Refuses to write while novek is running.\n"
    "        --dry-run reports and writes nothing.\n"
    "contacts  adds a yearly event to the calendar FILE for each birthday and\n"
    "        anniversary of the address book IN.vcf (vCard 2.1, 3.0 and 4.0), or of\n"
    "        every .vcf file of the folder IN, named \"Geburtstag NAME\" and so on in\n"
    "        the language of the settings; what the calendar holds is not added\n"
    "        again. Refuses to write while novek is running; --dry-run as above.\n"
    "\n"
    "Exit status: 0 success, 1 a file that cannot be read, used or written, or\n"
    "novek is running (no file is changed then), 2 a usage error.\n";

constexpr std::size_t kMaxIcsBytes = 64u << 20;

// The settings' language: the calendar's messages and the yearly word of
// imported events come in it, as in the program.
std::int16_t LanguageOfSettings() {
    ProfileFile profile(ProfileFile::DefaultPath());
    SettingsStore store(profile);
    return ReadLanguageSetting(store);
}

bool LoadCalendar(TTerminDatei& doc, const std::string& file, const TodayDate& today,
                  std::int16_t language, std::ostream& err) {
    const IoResult loaded = doc.LoadFile(file, today, language);
    if (loaded.Message) {
        err << "novek-ical: " << TerminalText(loaded.Message->Text) << '\n';
    }
    if (!doc.IsUsable() || !loaded.Ok()) {
        if (!loaded.Message) {
            err << "novek-ical: " << file << " is no usable calendar file\n";
        }
        return false;
    }
    return true;
}

int Export(const std::string& file, const std::string* outFile, const TodayDate& today,
           std::int16_t language, std::ostream& out, std::ostream& err) {
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    const ExportResult result = ExportICalendar(doc, std::time(nullptr));
    for (const std::string& note : result.Notes) {
        err << "novek-ical: " << note << '\n';
    }
    if (outFile == nullptr) {
        out << result.Text;
        out.flush();
        return out ? 0 : 1;
    }
    if (const IoResult written = WriteFileAtomically(*outFile, result.Text); !written.Ok()) {
        err << "novek-ical: cannot write " << *outFile << ": "
            << WriteFailureReason(written, language) << '\n';
        return 1;
    }
    out << "exported " << result.Events << " events and " << result.ToDos << " to-do entries to "
        << *outFile << '\n';
    return 0;
}

int Import(const std::string& icsFile, const std::string& file, bool dryRun, const TodayDate& today,
           std::int16_t language, std::ostream& out, std::ostream& err,
           const LockAgainstNovek& lock) {
    std::string ics;
    if (!ReadWholeFile(icsFile, kMaxIcsBytes + 1, ics).Ok()) {
        err << "novek-ical: cannot read " << icsFile << '\n';
        return 1;
    }
    if (ics.size() > kMaxIcsBytes) {
        err << "novek-ical: " << icsFile << " is larger than " << (kMaxIcsBytes >> 20) << " MiB\n";
        return 1;
    }
    // Held from the read of the calendar to its save, so that a novek that
    // starts meanwhile cannot write over the import when it ends.
    if (!dryRun && !lock()) {
        err << "novek-ical: novek is running; it would overwrite " << file
            << " when it ends. Close it, then import again.\n";
        return 1;
    }
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    const ImportReport report =
        ImportICalendar(ics, doc, LoadText(language, kTextEveryYear, 6), today);
    if (!report.Parsed) {
        err << "novek-ical: " << icsFile << " is no iCalendar file: " << report.Error << '\n';
        return 1;
    }
    out << (dryRun ? "would add " : "added ") << report.AddedEvents << " events and "
        << report.AddedToDos << " to-do entries to " << file << '\n';
    if (!report.Changed.empty()) {
        out << "stored otherwise (" << report.Changed.size() << "):\n";
        for (const std::string& line : report.Changed) {
            out << "  " << line << '\n';
        }
    }
    if (!report.Skipped.empty()) {
        out << "skipped (" << report.Skipped.size() << "):\n";
        for (const std::string& line : report.Skipped) {
            out << "  " << line << '\n';
        }
    }
    if (dryRun || report.AddedEvents + report.AddedToDos == 0) {
        return 0;
    }
    const IoResult saved = doc.SaveFile(file, language);
    if (!saved.Ok()) {
        err << "novek-ical: "
            << (saved.Message ? TerminalText(saved.Message->Text) : "cannot write " + file) << '\n';
        return 1;
    }
    if (saved.Notice) {
        err << "novek-ical: " << TerminalText(saved.Notice->Text) << '\n';
    }
    return 0;
}

void PrintReport(std::ostream& out, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    out << heading << " (" << lines.size() << "):\n";
    for (const std::string& line : lines) {
        out << "  " << line << '\n';
    }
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
    if (dates.Cards == 0) {
        err << "novek-ical: " << in << " holds no vCard\n";
        return 1;
    }
    if (!dryRun && !lock()) {
        err << "novek-ical: novek is running; it would overwrite " << file
            << " when it ends. Close it, then import again.\n";
        return 1;
    }
    TTerminDatei doc;
    if (!LoadCalendar(doc, file, today, language, err)) {
        return 1;
    }
    const ContactsReport report = ImportContactDates(dates, doc, language);
    if (!dryRun && report.Added > 0) {
        const IoResult saved = doc.SaveFile(file, language);
        if (!saved.Ok()) {
            err << "novek-ical: "
                << (saved.Message ? TerminalText(saved.Message->Text) : "cannot write " + file)
                << '\n';
            return 1;
        }
        if (saved.Notice) {
            err << "novek-ical: " << TerminalText(saved.Notice->Text) << '\n';
        }
    }
    out << (dryRun ? "would add " : "added ") << report.Added << " events from " << dates.Cards
        << " cards to " << file << '\n';
    PrintReport(out, "stored otherwise", report.Changed);
    PrintReport(out, "skipped", report.Skipped);
    return 0;
}

}  // namespace

int RunIcal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock) {
    std::vector<std::string> positional;
    bool dryRun = false;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--dry-run") {
            dryRun = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "novek-ical: unknown option " << arg << " (see novek-ical --help)\n";
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    const std::string command = positional.empty() ? std::string() : positional[0];
    const bool exportOk =
        command == "export" && !dryRun && (positional.size() == 2 || positional.size() == 3);
    const bool importOk = command == "import" && positional.size() == 3;
    const bool contactsOk = command == "contacts" && positional.size() == 3;
    if (!exportOk && !importOk && !contactsOk) {
        err << "novek-ical: expected export FILE [OUT.ics], import IN.ics FILE [--dry-run] or "
               "contacts IN.vcf FILE [--dry-run] (see novek-ical --help)\n";
        return 2;
    }
    const std::int16_t language = LanguageOfSettings();
    // Read once, so that the load and the import agree on the day even
    // across midnight.
    const TodayDate today = TodayDate::FromSystemClock();
    if (exportOk) {
        return Export(positional[1], positional.size() == 3 ? &positional[2] : nullptr, today,
                      language, out, err);
    }
    if (contactsOk) {
        return Contacts(positional[1], positional[2], dryRun, today, language, out, err, lock);
    }
    return Import(positional[1], positional[2], dryRun, today, language, out, err, lock);
}

}  // namespace novek
