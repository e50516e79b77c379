// Feeds arbitrary bytes to the calendar file reader. Every file it accepts
// must be written and read again to the same bytes; every file it refuses
// must leave an empty, unusable document with a message. The same bytes read
// from a file, which the reader takes piece by piece as the counts ask,
// must give the same document.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/calendar_file_messages.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

namespace {

const novek::TodayDate kToday = novek::TodayDate::FromDate(1996, 12, 24);

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace novek;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    TTerminDatei doc;
    const IoResult loaded = doc.LoadBytes(bytes, "fuzz.kal", kToday, kDeutsch);

    static const int memFd = ::memfd_create("fuzz.kal", MFD_CLOEXEC);
    if (memFd >= 0 && ::ftruncate(memFd, 0) == 0 &&
        ::pwrite(memFd, data, size, 0) == static_cast<ssize_t>(size)) {
        TTerminDatei fromFile;
        const IoResult read =
            fromFile.LoadFile("/proc/self/fd/" + std::to_string(memFd), kToday, kDeutsch);
        Check(read.Status == loaded.Status && fromFile.UnreadBytes() == doc.UnreadBytes());
        Check(!loaded.Ok() || fromFile.Serialize() == doc.Serialize());
    }

    if (loaded.Status != IoStatus::Ok) {
        Check(!doc.IsUsable() && doc.Events.Empty() && doc.ToDos.Empty() &&
              CalendarFileMessage(CalendarStep::Load, loaded, "fuzz.kal", doc.Format, kDeutsch)
                  .has_value());
        return 0;
    }
    Check(doc.IsUsable());

    const std::string written = doc.Serialize();
    TTerminDatei again;
    Check(doc.UnreadBytes() <= size);
    const IoResult reread = again.LoadBytes(written, "fuzz.kal", kToday, kDeutsch);
    Check(reread.Ok() && again.UnreadBytes() == 0);
    Check(again.Serialize() == written);
    return 0;
}
