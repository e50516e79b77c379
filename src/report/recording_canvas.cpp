/*
 * Writes a report's page operations to a stream as tab-separated lines. Selecting a font or an
 * alignment writes nothing: both are kept and go into the text lines that follow, so the caller
 * must set them before TextOut. Sizes come from the fixed RecordedMetrics and depend neither on
 * the text nor on the fonts created.
 */
#include "report/recording_canvas.hpp"

#include "text/cp1252.hpp"

namespace novek {

namespace {

const char* FontName(ReportFont font) {
    switch (font) {
        case ReportFont::Title:
            return "title";
        case ReportFont::Date:
            return "date";
        case ReportFont::Desc:
            break;
    }
    return "desc";
}

}  // namespace

// Always succeeds, so RunReport's no-printer message can't arise on this canvas.
bool RecordingCanvas::StartDoc(const std::string& title) {
    out_ << "doc\t" << Cp1252ToUtf8(title) << '\n';
    return true;
}

void RecordingCanvas::EndDoc() {
    out_ << "enddoc\n";
}

void RecordingCanvas::StartPage(int number, int originX) {
    out_ << "page\t" << number << '\t' << originX << '\n';
}

void RecordingCanvas::EndPage() {
    out_ << "endpage\n";
}

// The date font's average width is returned for the other fonts too; RunReport takes its column
// widths from the date font alone.
TextMetric RecordingCanvas::Metrics() {
    switch (font_) {
        case ReportFont::Title:
            return {metrics_.DateAverage, metrics_.TitleHeight};
        case ReportFont::Date:
            return {metrics_.DateAverage, metrics_.DateHeight};
        case ReportFont::Desc:
            break;
    }
    return {metrics_.DateAverage, metrics_.DescHeight};
}

int RecordingCanvas::TextExtentHeight(const std::string&) {
    return font_ == ReportFont::Title ? metrics_.TitleHeight : Metrics().Height;
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text) {
    out_ << "text\t" << FontName(font_) << '\t' << align_ << '\t' << x << '\t' << y << '\t'
         << Cp1252ToUtf8(text) << '\n';
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
    out_ << "line\t" << x1 << '\t' << y1 << '\t' << x2 << '\t' << y2 << '\n';
}

}  // namespace novek
