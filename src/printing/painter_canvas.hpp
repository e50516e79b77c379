// The report canvas on a real printer or PDF device: QPainter in the device's
// own pixels, fonts sized for its resolution, metrics measured on it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <array>
#include <optional>

#include "report/report_canvas.hpp"

class QPagedPaintDevice;

namespace novek {

// The font a font description stands for on a device of `logPixelsY`.
QFont QFontOf(const TLogFont& font, int logPixelsY);

class PainterCanvas : public ReportCanvas {
public:
    // `device` (a QPrinter or QPdfWriter) stays the caller's and outlives this.
    explicit PainterCanvas(QPagedPaintDevice& device);
    ~PainterCanvas() override;

    DeviceCaps Caps() const override;
    bool StartDoc(const std::string& title) override;
    void EndDoc() override;
    void StartPage(int number, int originX) override;
    void EndPage() override {}
    void CreateFont(ReportFont which, const TLogFont& font) override;
    void SelectFont(ReportFont which) override;
    TextMetric Metrics() override;
    int TextExtentHeight(const std::string& text) override;
    void SetTextAlign(int alignment) override { align_ = alignment; }
    void TextOut(int x, int y, const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;

    int Pages() const { return pages_; }

private:
    struct Font {
        QFont Face;
        std::optional<QFontMetrics> Metrics;
    };

    QPagedPaintDevice& device_;
    QPainter painter_;
    std::array<Font, 3> fonts_;
    int selected_ = 0;
    int align_ = 0;
    int pages_ = 0;
};

}  // namespace novek
