// A canvas that records every operation of a report as one line of text, with
// fixed metrics: the exact, scriptable view of a report's layout.
#pragma once

#include <ostream>
#include <string>

#include "report/report_canvas.hpp"

namespace novek {

// The metrics a recording canvas reports for its fonts.
struct RecordedMetrics {
    int TitleHeight = 80;  // the text extent's height in the title font
    int DateAverage = 22;  // the date font's average character width
    int DateHeight = 56;   // the date font's cell height
    int DescHeight = 56;   // the description font's cell height
};

// Writes, tab-separated and in UTF-8:
//   doc TITLE / page N ORIGIN / text FONT ALIGN X Y TEXT / line X1 Y1 X2 Y2 /
//   endpage / enddoc
class RecordingCanvas : public ReportCanvas {
public:
    RecordingCanvas(std::ostream& out, DeviceCaps caps, RecordedMetrics metrics)
        : out_(out), caps_(caps), metrics_(metrics) {}

    DeviceCaps Caps() const override { return caps_; }
    bool StartDoc(const std::string& title) override;
    void EndDoc() override;
    void StartPage(int number, int originX) override;
    void EndPage() override;
    void CreateFont(ReportFont, const TLogFont&) override {}
    void SelectFont(ReportFont which) override { font_ = which; }
    TextMetric Metrics() override;
    int TextExtentHeight(const std::string&) override;
    void SetTextAlign(int alignment) override { align_ = alignment; }
    void TextOut(int x, int y, const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;

private:
    std::ostream& out_;
    DeviceCaps caps_;
    RecordedMetrics metrics_;
    ReportFont font_ = ReportFont::Title;
    int align_ = 0;
};

}  // namespace novek
