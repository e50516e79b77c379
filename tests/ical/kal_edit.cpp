// A test tool that changes a calendar file as the event editor would:
//   kal_edit FILE new
//   kal_edit FILE add TEXT DD.MM YEAR [DURATION [LEAD [HOLIDAY]]]   (YEAR 0: yearly)
//   kal_edit FILE set TEXT FIELD VALUE    (FIELD: text, date, year, duration, lead, holiday)
//   kal_edit FILE delete TEXT
// TEXT is UTF-8; set and delete act on the first event with that text.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

using namespace novek;

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "kal_edit: %s\n", why.c_str());
    return 1;
}

// Zeroes the whole buffer before Set, so nothing of a longer earlier value can remain behind the
// new one.
void SetText(auto& field, const std::string& value) {
    field.Bytes.fill('\0');
    field.Set(value);
}

// Returns false for an unknown field name or an unreadable date; main then stops before SaveFile,
// so the file on disk stays as it was.
bool SetField(TTermin& t, const std::string& field, const std::string& value) {
    if (field == "text") {
        // Text that has no code page form is stored with its bytes as given. The lookup in main
        // falls back the same way, so such an event can still be found.
        SetText(t.Description, Utf8ToCp1252(value).value_or(value));
    } else if (field == "date") {
        int d = 0;
        int m = 0;
        // Both numbers must be read: "24.12" gives 2 and is stored as day index 23 and month index
        // 11, while "24" gives 1 and is refused.
        if (std::sscanf(value.c_str(), "%d.%d", &d, &m) != 2) {
            return false;
        }
        t.DayIndex = static_cast<std::int16_t>(d - 1);
        t.MonthIndex = static_cast<std::int16_t>(m - 1);
    } else if (field == "year") {
        SetText(t.YearText, value == "0" ? "jedes" : value);
    } else if (field == "duration") {
        SetText(t.DurationText, value);
    } else if (field == "lead") {
        SetText(t.LeadDaysText, value == "0" ? "" : value);
    } else if (field == "holiday") {
        t.Holiday = static_cast<std::int16_t>(std::atoi(value.c_str()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Fail("usage: kal_edit FILE new|add|set|delete ...");
    }
    const std::string file = argv[1];
    const std::string op = argv[2];
    TTerminDatei doc;
    // For "new" the load is skipped, and the document as constructed is what the last line saves.
    if (op != "new") {
        const IoResult loaded = doc.LoadFile(file, TodayDate::FromSystemClock(), kDeutsch);
        if (!loaded.Ok() || !doc.IsUsable()) {
            return Fail("cannot load " + file);
        }
    }
    auto find = [&](const std::string& text) -> TTermin* {
        const std::string bytes = Utf8ToCp1252(text).value_or(text);
        for (int i = 0; i < doc.Events.Count(); ++i) {
            if (doc.Events.At(i)->Description.Text() == bytes) {
                return doc.Events.At(i);
            }
        }
        return nullptr;
    };
    if (op == "add" && argc >= 6) {
        auto t = std::make_unique<TTermin>(kDeutsch);
        // The duration starts as "1", which stays when the optional DURATION argument is absent.
        t->Description.Bytes.fill('\0');
        t->DurationText.Bytes.fill('\0');
        t->DurationText.Set("1");
        // The chain stops at the first field that is refused, and each optional field is tried
        // only if its argument exists.
        if (!SetField(*t, "text", argv[3]) || !SetField(*t, "date", argv[4]) ||
            !SetField(*t, "year", argv[5]) || (argc > 6 && !SetField(*t, "duration", argv[6])) ||
            (argc > 7 && !SetField(*t, "lead", argv[7])) ||
            (argc > 8 && !SetField(*t, "holiday", argv[8]))) {
            return Fail("bad event");
        }
        doc.Events.Insert(std::move(t));
    } else if (op == "set" && argc == 6) {
        TTermin* t = find(argv[3]);
        if (t == nullptr) {
            return Fail(std::string("no event ") + argv[3]);
        }
        // The event is out of the list while it changes. A refused field returns with it still
        // detached, which costs nothing because the document is not saved.
        auto owned = doc.Events.Detach(t);
        if (!SetField(*owned, argv[4], argv[5])) {
            return Fail("bad field");
        }
        doc.Events.PutBack(std::move(owned));
    } else if (op == "delete" && argc == 4) {
        TTermin* t = find(argv[3]);
        if (t == nullptr) {
            return Fail(std::string("no event ") + argv[3]);
        }
        // The owner that Detach returns is dropped at once, and the event goes with it.
        doc.Events.Detach(t);
    } else if (op != "new") {
        return Fail("usage: kal_edit FILE new|add|set|delete ...");
    }
    return doc.SaveFile(file).Ok() ? 0 : Fail("cannot save " + file);
}
