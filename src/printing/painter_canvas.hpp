// The report canvas on a real printer or PDF device: QPainter in the device's
// own pixels, fonts sized for its resolution, metrics measured on it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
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
    bool PageWhenEmpty() const override { return pageWhenEmpty_; }
    void SetPageWhenEmpty(bool on) { pageWhenEmpty_ = on; }
    bool StartDoc(const std::string& title) override;
    void EndDoc() override;
    void StartPage(int number, int originX) override;
    void EndPage() override;
    void CreateFont(ReportFont which, const TLogFont& font) override;
    void SelectFont(ReportFont which) override;
    TextMetric Metrics() override;
    int TextExtentHeight(const std::string& text) override;
    void SetTextAlign(int alignment) override { align_ = alignment; }
    void TextOut(int x, int y, const std::string& text) override;
    void Line(int x1, int y1, int x2, int y2) override;

    int Pages() const { return pages_; }
    // The title StartDoc gave the document.
    const QString& DocumentName() const { return documentName_; }
    // True when TextOut draws `text` in the selected font as a glyph run of
    // its own, false when it needs Qt's text layout.
    bool DrawsAsGlyphRun(const std::string& text) const;

private:
    struct Font {
        QFont Face;
        std::optional<QFontMetrics> Metrics;
        // The glyph and advance of each Windows-1252 byte, for texts drawn
        // as glyph runs; Direct is false for a byte whose text layout does
        // more than place its glyph (controls, the soft hyphen, a missing
        // glyph), and for a font with decorations.
        QRawFont Raw;
        std::array<quint32, 256> Glyphs{};
        std::array<qreal, 256> Advances{};
        std::array<bool, 256> Direct{};
    };

    void SetPainterFont();
    void DrawRun();
    void DrawRules();
    bool DrawGlyphs(const Font& f, int left, int baseline, const std::string& text);

    QPagedPaintDevice& device_;
    QPainter painter_;
    std::array<Font, 3> fonts_;
    int selected_ = 0;
    int painterFont_ = -1;  // the font the painter holds, set only for drawText
    int align_ = 0;
    int pages_ = 0;
    bool pageWhenEmpty_ = false;
    QString documentName_;
    int offsetX_ = 0;     // device x of logical x 0 on the current page
    QList<QLine> rules_;  // the page's ruled lines, drawn in one path at its end
    int runFont_ = -1;    // the font of the glyphs not drawn yet
    QList<quint32> runGlyphs_;
    QList<QPointF> runPositions_;
};

}  // namespace novek
