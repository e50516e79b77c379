// Printing all 16,380 events of a full calendar into a PDF in memory, with
// and without the progress box that the program shows meanwhile: what the
// box adds to a print. Runs offscreen; --benchmark_repetitions=N for medians.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QWidget>

#include "large_calendar.hpp"
#include "printing/painter_canvas.hpp"
#include "printing/progress_dialog.hpp"
#include "report/report.hpp"

namespace novek {
namespace {

void BM_PrintAllEventsPdf(benchmark::State& state) {
    const bool withBox = state.range(0) != 0;
    TTerminDatei doc;
    FillLargeCalendar(doc, 16380, 2026);
    ReportSettings settings;
    settings.Lines = true;
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    std::size_t bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            // A printer's page at the resolution that novek-print uses.
            writer.setResolution(1200);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
            PainterCanvas canvas(writer);
            NoProgress none;
            ProgressBoxProgress box(&owner);
            ReportProgress& progress = withBox ? static_cast<ReportProgress&>(box) : none;
            benchmark::DoNotOptimize(
                PrintAllEvents(canvas, progress, doc.Events, false, settings, 0));
        }
        bytes = static_cast<std::size_t>(buffer.size());
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrintAllEventsPdf)
    ->ArgName("progress_box")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace novek
