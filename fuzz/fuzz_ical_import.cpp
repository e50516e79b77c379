// Feeds arbitrary text to the iCalendar import, into an empty calendar and
// into one that already holds events and to-dos. Whatever the import adds,
// the calendar it would save must read back as sound and give the same
// bytes again, and exported and imported once more it must come back as the
// same file; a text it refuses must leave the calendar as it was.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "ical/ical_export.hpp"
#include "ical/ical_import.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

namespace {

const novek::TodayDate kToday = novek::TodayDate::FromDate(2026, 12, 24);

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void FillSome(novek::TTerminDatei& doc) {
    auto t = std::make_unique<novek::TTermin>(novek::kDeutsch);
    t->Description.Set("Heiligabend");
    t->DayIndex = 23;
    t->MonthIndex = 11;
    doc.Events.Insert(std::move(t));
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace novek;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool filled : {false, true}) {
        TTerminDatei doc;
        if (filled) {
            FillSome(doc);
        }
        const std::string before = doc.Serialize();
        ImportOptions options;
        options.AllHolidays = filled;
        const ImportReport report = ImportICalendar(text, doc, "jedes", kToday, options);
        const std::string written = doc.Serialize();
        if (!report.Parsed) {
            Check(written == before && report.AddedEvents == 0 && !report.Error.empty());
            continue;
        }
        Check(doc.Events.Count() == report.AddedEvents + (filled ? 1 : 0));
        TTerminDatei again;
        const IoResult reread = again.LoadBytes(written, "fuzz.kal", kToday, kDeutsch);
        Check(reread.Ok() && again.UnreadBytes() == 0);
        Check(again.Serialize() == written);
        if (!filled) {
            // What came in goes out and in again as the same calendar file.
            TTerminDatei back;
            const ImportReport second =
                ImportICalendar(ExportICalendar(doc, 0).Text, back, "jedes", kToday);
            Check(second.Parsed && back.Serialize() == written);
        }
    }
    return 0;
}
