// Timings of the calendar core on generated calendars of up to 16,380 events,
// the most that a list holds. The Range is the number of events; the
// complexity fit shows how the cost grows. The parts of `novek-cli reminders`
// (decode, reminders at 14 days ahead, the whole command in process) run on
// the generated calendars and, with NOVEK_BENCH_CALENDAR=FILE, on that file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cli/cli.hpp"
#include "large_calendar.hpp"
#include "model/event_line.hpp"
#include "os/atomic_file.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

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
        doc.SaveFile(path);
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
        benchmark::DoNotOptimize(doc.SaveFile(path));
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

// The bytes of a generated calendar of n events, as a save writes them.
std::string CalendarBytes(int n) {
    TTerminDatei doc;
    FillLargeCalendar(doc, n, kToday.Year);
    return doc.Serialize();
}

// Decoding a whole file that is already in memory: header, every event, the to-dos.
void DecodeBytes(benchmark::State& state, const std::string& bytes) {
    int events = 0;
    for (auto _ : state) {
        TTerminDatei doc;
        benchmark::DoNotOptimize(doc.LoadBytes(bytes, "bench.kal", kToday, kDeutsch));
        events = doc.Events.Count();
    }
    state.counters["events"] = events;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// What `novek-cli --ahead 14 reminders` computes after the file is read: the
// reminders with the settings' defaults at 14 days ahead, and their lines in
// UTF-8.
void Reminders14(benchmark::State& state, const std::string& bytes, const TodayDate& today) {
    TTerminDatei doc;
    doc.LoadBytes(bytes, "bench.kal", today, kDeutsch);
    ReminderSettings settings;
    settings.LeadDays = 14;
    settings.SetHolidayFlags("01000001");
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto reminders = BuildReminders(doc.Events, today, settings);
        std::size_t size = 0;
        for (const auto& line : ReminderLines(reminders, kDeutsch)) {
            size += Cp1252ToUtf8(line).size();
        }
        benchmark::DoNotOptimize(size);
        shown = reminders.size();
    }
    state.counters["reminders"] = static_cast<double>(shown);
}

// The whole command in process: settings, file, reminders, output.
void CliReminders(benchmark::State& state, const std::string& path, const std::string& date) {
    const std::vector<std::string> args = {"--date", date, "--ahead", "14", "reminders", path};
    for (auto _ : state) {
        OutputBuffer out;
        OutputBuffer err;
        if (RunCli(args, out, err) != 0) {
            state.SkipWithError("novek-cli failed");
            break;
        }
        benchmark::DoNotOptimize(out.Text().data());
    }
}

void BM_DecodeBytes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    DecodeBytes(state, CalendarBytes(n));
    state.SetComplexityN(n);
}

void BM_Reminders14Days(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Reminders14(state, CalendarBytes(n), kToday);
    state.SetComplexityN(n);
}

void BM_CliReminders(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = TempPath(n);
    {
        TTerminDatei doc;
        FillLargeCalendar(doc, n, kToday.Year);
        doc.SaveFile(path);
    }
    CliReminders(state, path, "2026-06-15");
    std::filesystem::remove(path);
    state.SetComplexityN(n);
}

// The same three on a calendar file of one's own, such as the one that
// vs-remind.sh times (today 2025-06-16 there, as NOVEK_BENCH_DATE can say).
void RegisterFileBenchmarks() {
    const char* file = std::getenv("NOVEK_BENCH_CALENDAR");
    if (file == nullptr || *file == '\0') {
        return;
    }
    const char* dateText = std::getenv("NOVEK_BENCH_DATE");
    const std::string date = dateText != nullptr && *dateText != '\0' ? dateText : "2025-06-16";
    const auto today = TodayDate::Parse(date);
    std::string bytes;
    if (!today || !ReadWholeFile(file, std::size_t{64} << 20, bytes).Ok()) {
        return;
    }
    const std::string path = file;
    benchmark::RegisterBenchmark("BM_DecodeBytes/file", [bytes](benchmark::State& s) {
        DecodeBytes(s, bytes);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Reminders14Days/file", [bytes,
                                                             today = *today](benchmark::State& s) {
        Reminders14(s, bytes, today);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CliReminders/file", [path, date](benchmark::State& s) {
        CliReminders(s, path, date);
    })->Unit(benchmark::kMillisecond);
}

#define NOVEK_SIZES \
    RangeMultiplier(4)->Range(256, 16380)->Complexity()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_LoadFile)->NOVEK_SIZES;
BENCHMARK(BM_SaveFile)->NOVEK_SIZES;
BENCHMARK(BM_BuildReminders)->NOVEK_SIZES;
BENCHMARK(BM_EventListLines)->NOVEK_SIZES;
BENCHMARK(BM_DecodeBytes)->NOVEK_SIZES;
BENCHMARK(BM_Reminders14Days)->NOVEK_SIZES;
BENCHMARK(BM_CliReminders)->NOVEK_SIZES;

}  // namespace
}  // namespace novek

int main(int argc, char** argv) {
    // The command in process reads no settings file: every setting is its default.
    const auto noSettings = std::filesystem::temp_directory_path() / "novek-bench-no-settings";
    ::setenv("XDG_CONFIG_HOME", noSettings.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    novek::RegisterFileBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
