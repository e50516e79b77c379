// The program side of bench/kill_save_loop.sh: saves the settings and a
// calendar over and over, each round stamped with its number, so that a run
// killed at any moment can be checked for torn files and mixed settings.
//
// usage: save_loop loop DIR    saves rounds 1, 2, ... until killed
//        save_loop once DIR    saves one more round and ends
//        save_loop check DIR   exit 0 when DIR holds whole files of one round each
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"

namespace {

using namespace novek;

constexpr int kEvents = 4000;  // about 288 KB, so that a kill often lands inside a save
const TodayDate kToday = TodayDate::FromDate(2024, 2, 29);

std::string CalendarPath(const std::string& dir) {
    return dir + "/kalender.kal";
}
std::string SettingsPath(const std::string& dir) {
    return dir + "/novek.ini";
}

// Every setting of the shutdown carries the round, each in its own way.
TSetupTransfer SetupOfRound(const std::string& dir, long round) {
    TSetupTransfer s;
    s.VorlaufText = std::to_string(round % 366);
    s.NachlaufText = std::to_string(round % 32);
    s.FileName = CalendarPath(dir) + "#" + std::to_string(round);
    s.UsDate = round % 2 == 1;
    s.Center = round / 2 % 2 == 1;
    s.RollingToDo = round / 4 % 2 == 1;
    s.HolidayExtension = round / 8 % 2 == 1;
    for (int d = 0; d < 7; ++d) {
        s.FreeWeekdays[static_cast<std::size_t>(d)] = (round >> (4 + d)) % 2 == 1;
    }
    return s;
}

std::string Stamp(long round) {
    return "Runde " + std::to_string(round);
}

int SaveRound(const std::string& dir, long round) {
    ProfileFile profile(SettingsPath(dir));
    SettingsStore store(profile);
    if (!WriteShutdownSettings(store, SetupOfRound(dir, round), kToday, kDeutsch).Ok()) {
        return 1;
    }
    TTerminDatei doc;
    for (int i = 0; i < kEvents; ++i) {
        auto t = std::make_unique<TTermin>(kDeutsch);
        t->Description.Set(Stamp(round) + " #" + std::to_string(i));
        t->DayIndex = static_cast<std::int16_t>(i % 28);
        t->MonthIndex = static_cast<std::int16_t>(i % 12);
        doc.Events.Insert(std::move(t));
    }
    doc.ToDos.Insert(std::make_unique<std::string>(Stamp(round)));
    return doc.SaveFile(CalendarPath(dir)).Ok() ? 0 : 1;
}

// The round the settings file holds; -1 when its values are of several rounds.
long SettingsRound(const std::string& dir) {
    ProfileFile profile(SettingsPath(dir));
    SettingsStore store(profile);
    const StartSettings read = ReadStartSettings(store, kToday, kDeutsch);
    const std::string& name = read.Setup.FileName;
    const auto hash = name.rfind('#');
    if (hash == std::string::npos) {
        return -1;
    }
    const long round = std::atol(name.c_str() + hash + 1);
    const TSetupTransfer expected = SetupOfRound(dir, round);
    // Vorlauf and Nachlauf are read with at most 3 characters, like the program does.
    const bool same =
        read.Setup.VorlaufText == expected.VorlaufText.substr(0, 3) &&
        read.Setup.NachlaufText == expected.NachlaufText.substr(0, 3) &&
        read.Setup.UsDate == expected.UsDate && read.Setup.Center == expected.Center &&
        read.Setup.RollingToDo == expected.RollingToDo &&
        read.Setup.HolidayText() == expected.HolidayText() && read.LastRunDay == kToday.DayOfYear;
    return same ? round : -1;
}

// The round the calendar holds; -1 when it is torn or of several rounds.
long CalendarRound(const std::string& dir) {
    TTerminDatei doc;
    const IoResult r = doc.LoadFile(CalendarPath(dir), kToday, kDeutsch);
    if (!r.Ok() || doc.UnreadBytes() != 0 || doc.Events.Count() != kEvents ||
        doc.ToDos.Count() != 1) {
        return -1;
    }
    long round = -1;
    doc.ToDos.ForEach([&](const std::string& s) { round = std::atol(s.c_str() + 6); });
    bool same = true;
    const std::string prefix = Stamp(round) + " #";
    doc.Events.ForEach(
        [&](const TTermin& t) { same = same && t.Description.Text().starts_with(prefix); });
    return same ? round : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: save_loop loop|once|check DIR\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::string dir = argv[2];
    if (mode == "check") {
        if (!std::filesystem::exists(CalendarPath(dir))) {
            std::cout << "nothing saved yet\n";
            return 0;
        }
        const long settings = SettingsRound(dir);
        const long calendar = CalendarRound(dir);
        std::cout << "settings round " << settings << ", calendar round " << calendar << "\n";
        // The settings are written first: the calendar is of their round or the one before.
        const bool ok =
            settings > 0 && calendar > 0 && (calendar == settings || calendar + 1 == settings);
        return ok ? 0 : 1;
    }
    // Go on from the newest round found, even after a check found a mix.
    long round = 0;
    if (std::filesystem::exists(CalendarPath(dir))) {
        round = std::max({SettingsRound(dir), CalendarRound(dir), 0L});
    }
    if (mode == "once") {
        return SaveRound(dir, round + 1);
    }
    if (mode == "loop") {
        for (;;) {
            if (SaveRound(dir, ++round) != 0) {
                return 1;
            }
        }
    }
    std::cerr << "unknown mode " << mode << "\n";
    return 2;
}
