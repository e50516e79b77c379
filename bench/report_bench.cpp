// The report loop of all events on the recording canvas, up to the 16,380
// events that a list holds: the cost of the layout alone, without a printer.
// Run with --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "large_calendar.hpp"
#include "report/recording_canvas.hpp"
#include "report/report.hpp"

namespace novek {
namespace {

// Counts what the canvas writes without keeping it.
class CountingBuffer : public std::streambuf {
public:
    std::size_t Count = 0;

protected:
    int_type overflow(int_type c) override {
        ++Count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        Count += static_cast<std::size_t>(n);
        return n;
    }
};

void BM_PrintAllEventsRecorded(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TTerminDatei doc;
    FillLargeCalendar(doc, n, 2026);
    ReportSettings settings;
    settings.Lines = true;
    settings.Months = true;
    CountingBuffer buffer;
    std::ostream out(&buffer);
    for (auto _ : state) {
        RecordingCanvas canvas(out, {}, {});
        NoProgress progress;
        benchmark::DoNotOptimize(PrintAllEvents(canvas, progress, doc.Events, false, settings, 0));
    }
    benchmark::DoNotOptimize(buffer.Count);
    state.SetComplexityN(n);
}
BENCHMARK(BM_PrintAllEventsRecorded)
    ->RangeMultiplier(4)
    ->Range(64, 16380)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace novek

BENCHMARK_MAIN();
