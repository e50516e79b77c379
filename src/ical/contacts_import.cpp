/*
 * Turns the birthdays and anniversaries of contacts into yearly calendar events. ReadAddressBook
 * gathers the input into one text; ImportContactDates works on dates that are already parsed. For
 * each date it converts the name to Windows-1252, builds the description, looks for the same
 * yearly event in the calendar and inserts a new one if there is none. Events hold Windows-1252,
 * while the report's labels are converted back to UTF-8.
 */
#include "ical/contacts_import.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/termin_datei.hpp"
#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

// Limits the joined text of all files, not each file alone.
constexpr std::size_t kMaxAddressBook = 64u << 20;

// The flags outlive the conversion so that the import can report why a stored name differs from
// the address book.
struct Stored {
    std::string Bytes;
    bool Replaced = false;
    bool Blanked = false;
};

// The name as Windows-1252: a character it lacks becomes "?", a line break
// a blank.
Stored ToCp1252(std::string_view utf8) {
    Stored s;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = DecodeUtf8At(utf8, i);
        // An undecodable byte is stepped over singly, so the loop always advances and each such
        // byte gives its own "?".
        if (!c) {
            s.Bytes += '?';
            s.Replaced = true;
            ++i;
            continue;
        }
        i += c->Length;
        // CR and LF are taken one at a time, so a CR LF pair becomes two blanks.
        if (c->CodePoint == '\n' || c->CodePoint == '\r' || c->CodePoint == '\t') {
            s.Bytes += ' ';
            s.Blanked = true;
        } else if (const auto b = Cp1252Byte(c->CodePoint); b && *b >= 0x20) {
            s.Bytes += static_cast<char>(*b);
        } else {
            // Control characters other than tab and line breaks also end here, since their byte is
            // below 0x20.
            s.Bytes += '?';
            s.Replaced = true;
        }
    }
    return s;
}

// Only the first "%s" is replaced, so a "%s" inside the name itself stays as it is. The result may
// exceed 50 characters; callers cut it.
std::string Describe(std::int16_t language, ContactDate::Kind kind, const std::string& name) {
    std::string text = LoadText(
        language, kind == ContactDate::Kind::Birthday ? kTextBirthdayOf : kTextAnniversaryOf, 80);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

std::string DayText(const ContactDate& d) {
    std::string s;
    s += static_cast<char>('0' + d.Day / 10);
    s += static_cast<char>('0' + d.Day % 10);
    s += '.';
    s += static_cast<char>('0' + d.Month / 10);
    s += static_cast<char>('0' + d.Month % 10);
    s += '.';
    return s;
}

// Ignores case, so "A.VCF" counts. The length test keeps the start position for substr from
// wrapping below zero.
bool EndsWithVcf(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".vcf";
}

}  // namespace

// Appends to `text` without clearing it, and what it already holds counts towards the limit. After
// a failure it may keep the files read so far. A folder without .vcf files succeeds and adds
// nothing.
bool ReadAddressBook(const std::string& in, std::string& text, std::string& error) {
    struct stat st {};
    if (::stat(in.c_str(), &st) != 0) {
        error = "cannot read " + in + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> files;
    if (S_ISDIR(st.st_mode)) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(in.c_str()), ::closedir);
        if (!dir) {
            error = "cannot read the folder " + in + ": " + std::strerror(errno);
            return false;
        }
        while (const dirent* e = ::readdir(dir.get())) {
            const std::string name = e->d_name;
            if (name[0] != '.' && EndsWithVcf(name)) {
                files.push_back(in + "/" + name);
            }
        }
        // readdir promises no order; sorting makes the joined text the same on every run.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(in);
    }
    for (const std::string& file : files) {
        std::string bytes;
        const IoResult read = ReadWholeFile(file, kMaxAddressBook + 1, bytes);
        if (!read.Ok()) {
            error = "cannot read " + file + ": " + std::strerror(read.Errno);
            return false;
        }
        if (text.size() + bytes.size() > kMaxAddressBook) {
            error = in + " is larger than " + std::to_string(kMaxAddressBook >> 20) + " MiB";
            return false;
        }
        text += bytes;
        // Keeps a file without a final line break from running its last line into the next file's
        // first.
        text += '\n';
    }
    return true;
}

ContactsReport ImportContactDates(const ContactDates& dates, TTerminDatei& doc,
                                  std::int16_t language) {
    ContactsReport report;
    for (const std::string& problem : dates.Problems) {
        report.Skipped.push_back(problem);
    }
    const std::string yearly = LoadText(language, kTextEveryYear, 6);
    for (const ContactDate& d : dates.Dates) {
        const Stored name = ToCp1252(d.Name);
        std::string description = Describe(language, d.What, name.Bytes);
        const char* what = d.What == ContactDate::Kind::Birthday ? "birthday" : "anniversary";
        // Built before the cut to 50, so messages show the full description.
        const std::string label = Cp1252ToUtf8(description) + " (" + what + " " + DayText(d) + ")";
        // The calendar holds it when a yearly event of that day has the
        // description that any of the six languages would give it.
        bool held = false;
        // Must match TTermin::Key(). Day indexes 0..30 fit below 32, so no two days share a key: 5
        // March gives 2 * 32 + 4 = 68.
        const auto key = static_cast<std::int16_t>((d.Month - 1) * 32 + (d.Day - 1));
        doc.Events.ForEach([&](const TTermin& t) {
            // A year text that StrToNum reads as 0 marks a yearly event. The callback cannot end
            // the walk, so once `held` is set it just returns.
            if (held || t.Key() != key || StrToNum(t.YearText.Text()) != 0) {
                return;
            }
            for (std::int16_t l = 0; l < 6 && !held; ++l) {
                std::string other = Describe(l, d.What, name.Bytes);
                // Stored descriptions are cut to 50, so the candidate is cut alike; otherwise a
                // long name would never match. Events inserted earlier in this run are compared
                // too, so a repeated contact is added once.
                other.resize(std::min<std::size_t>(other.size(), 50));
                held = t.Description.Text() == other;
            }
        });
        if (held) {
            report.Skipped.push_back(label + ": already in the calendar");
            continue;
        }
        // Tested after the search, so a date already present is reported as such even when the
        // list is full.
        if (doc.Events.Count() >= MaxCollectionSize) {
            report.Skipped.push_back(label + ": the event list is full");
            continue;
        }
        std::string how;
        if (name.Replaced) {
            how += "characters that Windows-1252 lacks became \"?\"";
        }
        if (name.Blanked) {
            how += std::string(how.empty() ? "" : "; ") + "line breaks became blanks";
        }
        // Windows-1252 has one byte per character, so the cut cannot split one.
        if (description.size() > 50) {
            description.resize(50);
            how += std::string(how.empty() ? "" : "; ") + "cut to 50 characters";
        }
        if (!how.empty()) {
            report.Changed.push_back(label + ": stored as \"" + Cp1252ToUtf8(description) + "\" (" +
                                     how + ")");
        }
        if (d.Month == 2 && d.Day == 29) {
            report.Changed.push_back(label +
                                     ": stored as 29.02., which Novek shows on 1 March in years "
                                     "without a 29 February");
        }
        auto event = std::make_unique<TTermin>(language);
        event->Description.Set(description);
        // Day and month are stored from 0: 29.02. becomes 28 and 1.
        event->DayIndex = static_cast<std::int16_t>(d.Day - 1);
        event->MonthIndex = static_cast<std::int16_t>(d.Month - 1);
        event->YearText.Set(yearly);
        event->DurationText.Set("1");
        event->LeadDaysText.Set("");
        event->Holiday = 0;
        if (doc.Events.Insert(std::move(event)) == InsertResult::Inserted) {
            ++report.Added;
        }
    }
    return report;
}

}  // namespace novek
