// Saves a small calendar to FILE and prints the outcome, for the save tests
// that run it with save_fault_shim preloaded. With --load it first reads
// FILE and saves what it read with one more event. Output: a line "shim ok
// errno flags", then the message caption, the message text and the text of
// the notice (the old file kept as a backup).
//
// usage: save_fault_helper FILE [--load]
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/calendar_file_messages.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

int main(int argc, char** argv) {
    const bool load = argc == 3 && std::string(argv[2]) == "--load";
    if (argc != 2 && !load) {
        std::fprintf(stderr, "usage: save_fault_helper FILE [--load]\n");
        return 2;
    }
    novek::TTerminDatei doc;
    if (load &&
        !doc.LoadFile(argv[1], novek::TodayDate::FromDate(2024, 2, 29), novek::kDeutsch).Ok()) {
        return 3;
    }
    auto t = std::make_unique<novek::TTermin>(novek::kDeutsch);
    t->Description.Set("Neu gespeichert");
    doc.Events.Insert(std::move(t));
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));

    const novek::IoResult r = novek::SaveCalendar(doc, argv[1], novek::kDeutsch);
    const bool shim = dlsym(RTLD_DEFAULT, "NovekSaveFaultShim") != nullptr;
    const novek::UserMessage m = r.Message.value_or(novek::UserMessage{});
    const novek::UserMessage notice = r.Notice.value_or(novek::UserMessage{});
    std::printf("%d %d %d %d\n%s\n%s\n%s\n", shim ? 1 : 0, r.Ok() ? 1 : 0, r.Errno, m.Flags,
                m.Caption.c_str(), m.Text.c_str(), notice.Text.c_str());
    return 0;
}
