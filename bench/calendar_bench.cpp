// Timings of the calendar core on generated calendars of up to 16,380 events,
// the most that a list holds. The Range is the number of events; the
// complexity fit shows how the cost grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "large_calendar.hpp"
#include "model/event_line.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

const TodayDate kToday = TodayDate::FromDate(2026, 6, 15);

std::string TempPath(int n) {
    return (std::filesystem::temp_directory_path() /
            ("novek-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".kal"))
        .string();
}

void BM_LoadFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = TempPath(n);
    {
        TTerminDatei doc;
        FillLargeCalendar(doc, n, kToday.Year);
        doc.SaveFile(path, kDeutsch);
    }
    for (auto _ : state) {
        TTerminDatei doc;
        benchmark::DoNotOptimize(doc.LoadFile(path, kToday, kDeutsch));
    }
    std::filesystem::remove(path);
    state.SetComplexityN(n);
}

void BM_SaveFile(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = TempPath(n);
    TTerminDatei doc;
    FillLargeCalendar(doc, n, kToday.Year);
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.SaveFile(path, kDeutsch));
    }
    std::filesystem::remove(path);
    state.SetComplexityN(n);
}

void BM_BuildReminders(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TTerminDatei doc;
    FillLargeCalendar(doc, n, kToday.Year);
    ReminderSettings settings;
    settings.LeadDays = MaxLeadDays;
    settings.BackDays = 7;
    settings.SetHolidayFlags("11000001");
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto reminders = BuildReminders(doc.Events, kToday, settings);
        shown = reminders.size();
        benchmark::DoNotOptimize(ReminderLines(reminders, kDeutsch));
    }
    state.counters["reminders"] = static_cast<double>(shown);
    state.SetComplexityN(n);
}

void BM_EventListLines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TTerminDatei doc;
    FillLargeCalendar(doc, n, kToday.Year);
    for (auto _ : state) {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(n));
        doc.Events.ForEach([&](const TTermin& t) { lines.push_back(EventListLine(t, false)); });
        benchmark::DoNotOptimize(lines);
    }
    state.SetComplexityN(n);
}

#define NOVEK_SIZES \
    RangeMultiplier(4)->Range(256, 16380)->Complexity()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_LoadFile)->NOVEK_SIZES;
BENCHMARK(BM_SaveFile)->NOVEK_SIZES;
BENCHMARK(BM_BuildReminders)->NOVEK_SIZES;
BENCHMARK(BM_EventListLines)->NOVEK_SIZES;

}  // namespace
}  // namespace novek

BENCHMARK_MAIN();
