// How long the start takes up to the main dialog on the screen, with a full
// calendar of 16,380 events, beside a minimal Qt dialog in the same run.
// Both run offscreen in this process, so the process start and Qt's own
// start-up, the same for both, are not in the figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "dialogs/main_dialog.hpp"
#include "dialogs/view_dialog.hpp"
#include "large_calendar.hpp"
#include "quiet_shell.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

struct Home {
    Home() {
        dir = std::filesystem::temp_directory_path() /
              ("novek-startup-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        calendar = (dir / "gross.kal").string();
        TTerminDatei doc;
        FillLargeCalendar(doc, MaxCollectionSize, 2026);
        doc.SaveFile(calendar);
        ini = (dir / "novek.ini").string();
        ProfileFile profile(ini);
        profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
        const std::string rolling = "1";
        profile.WriteProfileString("Novek", "ToDoRollt", &rolling);
    }
    ~Home() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string calendar;
    std::string ini;
};

void BM_NovekStartToMainDialog(benchmark::State& state) {
    Home home;
    const TodayDate today = TodayDate::FromDate(2026, 6, 15);
    for (auto _ : state) {
        ProfileFile profile(home.ini);
        TTerminApp app(profile, home.dir.string());
        QuietShell shell;
        app.StartUp({}, today, shell);
        TTermineDialog dialog(app, shell.prompter);
        ShowAndWait(dialog);
        state.counters["reminders"] = static_cast<double>(dialog.Reminders().size());
        dialog.hide();
    }
}

void BM_MinimalQtDialog(benchmark::State& state) {
    for (auto _ : state) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Hello"), &dialog));
        layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
        ShowAndWait(dialog);
        dialog.hide();
    }
}

// The main dialog with a full calendar: the event list opened, refilled after
// an edit, and the reminder list rebuilt with 365 days ahead.
struct Opened {
    Opened() : profile(home.ini), app(profile, home.dir.string()) {
        app.StartUp({}, TodayDate::FromDate(2026, 6, 15), shell);
    }
    Home home;
    ProfileFile profile;
    TTerminApp app;
    QuietShell shell;
};

void BM_OpenEventList(benchmark::State& state) {
    Opened o;
    TTermineDialog main(o.app, o.shell.prompter);
    for (auto _ : state) {
        TViewDialog view(o.app, o.shell.prompter, &main);
        ShowAndWait(view);
        view.hide();
    }
    state.counters["events"] = o.app.Document().Events.Count();
}

void BM_RefillEventList(benchmark::State& state) {
    Opened o;
    TTermineDialog main(o.app, o.shell.prompter);
    TViewDialog view(o.app, o.shell.prompter, &main);
    ShowAndWait(view);
    for (auto _ : state) {
        view.FillList();
        QApplication::processEvents();
    }
}

void BM_RebuildRemindersInTheDialog(benchmark::State& state) {
    Opened o;
    SetupChange wider;
    wider.Setup = o.app.Setup();
    wider.Setup->VorlaufText = std::to_string(MaxLeadDays);
    o.app.ApplySetup(std::move(wider));
    TTermineDialog main(o.app, o.shell.prompter);
    ShowAndWait(main);
    for (auto _ : state) {
        main.BuildReminderList();
        QApplication::processEvents();
    }
    state.counters["reminders"] = static_cast<double>(main.Reminders().size());
}

BENCHMARK(BM_MinimalQtDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEventList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillEventList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRemindersInTheDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NovekStartToMainDialog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace novek
