// What the two reports draw on: the printer's metrics, three fonts, text in
// three alignments, ruled lines, and the document and its pages.
#pragma once

#include <cstdint>
#include <string>

#include "report/print_font.hpp"

namespace novek {

enum class ReportFont : int { Title = 0, Date = 1, Desc = 2 };

// Text alignments of the reports: where the point given to TextOut lies.
enum TextAlignment : int {
    kAlignCenterTop = 6,   // the top centre of the text
    kAlignRightTop = 2,    // the top right of the text
    kAlignLeftBottom = 8,  // the bottom left of the character cell
};

struct DeviceCaps {
    int HorzRes = 2400;  // printable width in device pixels
    int VertRes = 3200;  // printable height in device pixels
    int LogPixelsX = 300;
    int LogPixelsY = 300;
};

struct TextMetric {
    int AveCharWidth = 0;
    int Height = 0;  // the character cell height
};

// Coordinates are logical: device pixels, shifted by the page's origin.
// Texts are Windows-1252.
class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;

    virtual DeviceCaps Caps() const = 0;
    // True when the document must hold a page even without entries: a PDF
    // file without a page is no document. A printer takes no empty job.
    virtual bool PageWhenEmpty() const { return false; }
    // False when the printer cannot take the document.
    virtual bool StartDoc(const std::string& title) = 0;
    virtual void EndDoc() = 0;
    // Page `number` (from 1), drawn with logical x 0 at device x -originX.
    virtual void StartPage(int number, int originX) = 0;
    virtual void EndPage() = 0;

    virtual void CreateFont(ReportFont which, const TLogFont& font) = 0;
    virtual void SelectFont(ReportFont which) = 0;
    // Of the selected font.
    virtual TextMetric Metrics() = 0;
    virtual int TextExtentHeight(const std::string& text) = 0;

    virtual void SetTextAlign(int alignment) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
};

// The progress box as a report sees it.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    virtual void Open(const std::string& text, std::int32_t total) = 0;
    virtual void Set(std::int32_t position) = 0;
    virtual void Close() = 0;
};

class NoProgress : public ReportProgress {
public:
    void Open(const std::string&, std::int32_t) override {}
    void Set(std::int32_t) override {}
    void Close() override {}
};

}  // namespace novek
