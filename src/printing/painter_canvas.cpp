#include "printing/painter_canvas.hpp"

#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

#include "text/cp1252.hpp"

namespace novek {

namespace {

QString FromCp1252(const std::string& text) {
    const std::string utf8 = Cp1252ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The height the platform gives a font description of height 0.
constexpr int kDefaultPoints = 12;

}  // namespace

QFont QFontOf(const TLogFont& font, int logPixelsY) {
    QFont f(FromCp1252(font.FaceName));
    int pixels = font.Height < 0 ? -font.Height : font.Height;
    if (pixels == 0) {
        pixels = kDefaultPoints * std::max(1, logPixelsY) / 72;
    }
    f.setPixelSize(std::max(1, pixels));
    if (font.Weight > 0) {
        f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.Weight, 1, 1000)));
    }
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    // The metrics of a printer font must not depend on the screen's hinting.
    f.setHintingPreference(QFont::PreferNoHinting);
    // A printer draws each text in its one face, glyph by glyph, without
    // kerning or a fallback face; skipping both takes a quarter of the time
    // of a long report.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::NoFontMerging));
    return f;
}

PainterCanvas::PainterCanvas(QPagedPaintDevice& device) : device_(device) {}

PainterCanvas::~PainterCanvas() {
    if (painter_.isActive()) {
        painter_.end();
    }
}

DeviceCaps PainterCanvas::Caps() const {
    return {device_.width(), device_.height(), device_.logicalDpiX(), device_.logicalDpiY()};
}

bool PainterCanvas::StartDoc(const std::string& title) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device_)) {
        printer->setDocName(FromCp1252(title));
    } else if (auto* writer = dynamic_cast<QPdfWriter*>(&device_)) {
        writer->setTitle(FromCp1252(title));
    }
    return painter_.begin(&device_);
}

void PainterCanvas::EndDoc() {
    if (!painter_.isActive()) {
        return;
    }
    auto* printer = dynamic_cast<QPrinter*>(&device_);
    if (pages_ == 0 && printer != nullptr) {
        // A document without pages sends no job at all.
        printer->abort();
    }
    painter_.end();
}

void PainterCanvas::StartPage(int, int originX) {
    if (pages_ > 0) {
        device_.newPage();
    }
    ++pages_;
    painter_.resetTransform();
    painter_.translate(-originX, 0);
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(Qt::NoBrush);
}

void PainterCanvas::CreateFont(ReportFont which, const TLogFont& font) {
    Font& f = fonts_[static_cast<std::size_t>(which)];
    f.Face = QFontOf(font, device_.logicalDpiY());
    f.Metrics.emplace(f.Face, &device_);
}

void PainterCanvas::SelectFont(ReportFont which) {
    selected_ = static_cast<int>(which);
    if (painter_.isActive()) {
        painter_.setFont(fonts_[static_cast<std::size_t>(selected_)].Face);
    }
}

TextMetric PainterCanvas::Metrics() {
    const Font& f = fonts_[static_cast<std::size_t>(selected_)];
    if (!f.Metrics) {
        return {};
    }
    return {f.Metrics->averageCharWidth(), f.Metrics->height()};
}

int PainterCanvas::TextExtentHeight(const std::string&) {
    // The extent's height is the cell height, whatever the text.
    return Metrics().Height;
}

void PainterCanvas::TextOut(int x, int y, const std::string& text) {
    const Font& f = fonts_[static_cast<std::size_t>(selected_)];
    if (!f.Metrics || !painter_.isActive()) {
        return;
    }
    const QString s = FromCp1252(text);
    const QFontMetrics& m = *f.Metrics;
    int left = x;
    int baseline = y + m.ascent();
    switch (align_) {
        case kAlignCenterTop:
            left = x - m.horizontalAdvance(s) / 2;
            break;
        case kAlignRightTop:
            left = x - m.horizontalAdvance(s);
            break;
        case kAlignLeftBottom:
            baseline = y - m.descent();
            break;
        default:
            break;
    }
    painter_.drawText(QPoint(left, baseline), s);
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2) {
    if (painter_.isActive()) {
        painter_.drawLine(x1, y1, x2, y2);
    }
}

}  // namespace novek
