// What the two long lists cost on the screen as the calendar grows: opening
// the event list and rebuilding the main dialog's reminders (365 days ahead),
// at 100, 1,000 and 16,380 events, offscreen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "dialogs/main_dialog.hpp"
#include "dialogs/view_dialog.hpp"
#include "large_calendar.hpp"
#include "quiet_shell.hpp"

namespace novek {
namespace {

// A calendar of `events` events in a folder of its own, started on a fixed
// day with the given days ahead.
struct Started {
    Started(int events, int leadDays) {
        dir = std::filesystem::temp_directory_path() /
              ("novek-list-bench-" + std::to_string(::getpid()) + "-" + std::to_string(events));
        std::filesystem::create_directories(dir);
        const std::string calendar = (dir / "gross.kal").string();
        TTerminDatei doc;
        FillLargeCalendar(doc, events, 2026);
        doc.SaveFile(calendar);
        const std::string lead = std::to_string(leadDays);
        {
            ProfileFile ini((dir / "novek.ini").string());
            ini.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
            ini.WriteProfileString("Novek", "Vorlauf", &lead);
        }
        profile = std::make_unique<ProfileFile>((dir / "novek.ini").string());
        app = std::make_unique<TTerminApp>(*profile, dir.string());
        app->StartUp({}, TodayDate::FromDate(2026, 6, 15), shell);
    }
    ~Started() {
        app.reset();
        profile.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    QuietShell shell;
    std::unique_ptr<ProfileFile> profile;
    std::unique_ptr<TTerminApp> app;
};

void BM_OpenEventList(benchmark::State& state) {
    Started s(static_cast<int>(state.range(0)), 14);
    TTermineDialog main(*s.app, s.shell.prompter);
    ShowAndWait(main);
    for (auto _ : state) {
        TViewDialog view(*s.app, s.shell.prompter, &main);
        ShowAndWait(view);
        view.hide();
    }
    state.counters["events"] = s.app->Document().Events.Count();
}

void BM_RebuildReminderList(benchmark::State& state) {
    Started s(static_cast<int>(state.range(0)), MaxLeadDays);
    TTermineDialog main(*s.app, s.shell.prompter);
    ShowAndWait(main);
    for (auto _ : state) {
        main.BuildReminderList();
        QApplication::processEvents();
    }
    state.counters["reminders"] = static_cast<double>(main.Reminders().size());
}

BENCHMARK(BM_OpenEventList)->Arg(100)->Arg(1000)->Arg(16380)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildReminderList)->Arg(100)->Arg(1000)->Arg(16380)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace novek
