// Saves a small calendar to FILE and prints the outcome, for the save tests
// that run it with save_fault_shim preloaded. Output: a line "shim ok errno
// flags", then the message caption and the message text.
//
// usage: save_fault_helper FILE
#include <dlfcn.h>

#include <cstdio>
#include <memory>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_fault_helper FILE\n");
        return 2;
    }
    novek::TTerminDatei doc;
    auto t = std::make_unique<novek::TTermin>(novek::kDeutsch);
    t->Description.Set("Neu gespeichert");
    doc.Events.Insert(std::move(t));
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));

    const novek::IoResult r = doc.SaveFile(argv[1], novek::kDeutsch);
    const bool shim = dlsym(RTLD_DEFAULT, "NovekSaveFaultShim") != nullptr;
    const novek::UserMessage m = r.Message.value_or(novek::UserMessage{});
    std::printf("%d %d %d %d\n%s\n%s\n", shim ? 1 : 0, r.Ok() ? 1 : 0, r.Errno, m.Flags,
                m.Caption.c_str(), m.Text.c_str());
    return 0;
}
