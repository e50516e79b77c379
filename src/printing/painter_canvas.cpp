#include "printing/painter_canvas.hpp"

#include <QGlyphRun>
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
    documentName_ = FromCp1252(title);
    if (auto* printer = dynamic_cast<QPrinter*>(&device_)) {
        printer->setDocName(documentName_);
    } else if (auto* writer = dynamic_cast<QPdfWriter*>(&device_)) {
        writer->setTitle(documentName_);
    }
    return painter_.begin(&device_);
}

void PainterCanvas::EndDoc() {
    if (!painter_.isActive()) {
        return;
    }
    DrawRun();
    DrawRules();
    auto* printer = dynamic_cast<QPrinter*>(&device_);
    if (pages_ == 0 && printer != nullptr) {
        // A document without pages sends no job at all.
        printer->abort();
    }
    painter_.end();
}

void PainterCanvas::EndPage() {
    DrawRun();
    DrawRules();
}

void PainterCanvas::DrawRules() {
    // One path for all lines of a page rather than one per line: the black
    // lines neither cross each other nor change a pixel of the texts.
    if (!rules_.isEmpty() && painter_.isActive()) {
        painter_.drawLines(rules_.constData(), static_cast<int>(rules_.size()));
    }
    rules_.clear();
}

void PainterCanvas::StartPage(int, int originX) {
    DrawRun();
    DrawRules();
    if (pages_ > 0) {
        device_.newPage();
    }
    ++pages_;
    // The page's origin is added to each x here rather than set as the
    // painter's transform: with a transform, the PDF engine writes a matrix
    // before every text, a sixth of the bytes that it then compresses.
    offsetX_ = -originX;
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(Qt::NoBrush);
}

void PainterCanvas::CreateFont(ReportFont which, const TLogFont& font) {
    if (static_cast<int>(which) == runFont_) {
        DrawRun();
    }
    Font& f = fonts_[static_cast<std::size_t>(which)];
    f.Face = QFontOf(font, device_.logicalDpiY());
    f.Metrics.emplace(f.Face, &device_);
    if (static_cast<int>(which) == painterFont_) {
        painterFont_ = -1;
    }
    // A report draws some 50,000 texts; laying each one out again costs more
    // than drawing it. Every byte of the code page has one glyph, placed at
    // the advance of the glyphs before it, as the layout of a font without
    // shaping places it.
    f.Raw = QRawFont::fromFont(QFont(f.Face, &device_));
    f.Direct.fill(false);
    if (!f.Raw.isValid() || f.Face.underline() || f.Face.strikeOut()) {
        return;
    }
    for (int b = 1; b < 256; ++b) {
        const char32_t cp = Cp1252CodePoint(static_cast<unsigned char>(b));
        if (cp > 0xFFFF) {
            continue;
        }
        const QChar c(static_cast<char16_t>(cp));
        if (!c.isPrint() || c.category() == QChar::Other_Format || c == QChar::SoftHyphen) {
            continue;
        }
        const QList<quint32> glyphs = f.Raw.glyphIndexesForString(QString(c));
        if (glyphs.size() != 1 || glyphs.front() == 0) {
            continue;
        }
        const QList<QPointF> advances = f.Raw.advancesForGlyphIndexes(glyphs);
        if (advances.size() != 1) {
            continue;
        }
        f.Glyphs[static_cast<std::size_t>(b)] = glyphs.front();
        f.Advances[static_cast<std::size_t>(b)] = advances.front().x();
        f.Direct[static_cast<std::size_t>(b)] = true;
    }
}

void PainterCanvas::SelectFont(ReportFont which) {
    selected_ = static_cast<int>(which);
}

bool PainterCanvas::DrawsAsGlyphRun(const std::string& text) const {
    const Font& f = fonts_[static_cast<std::size_t>(selected_)];
    for (const char ch : text) {
        if (!f.Direct[static_cast<std::size_t>(static_cast<unsigned char>(ch))]) {
            return false;
        }
    }
    return true;
}

void PainterCanvas::SetPainterFont() {
    if (painterFont_ != selected_) {
        painter_.setFont(fonts_[static_cast<std::size_t>(selected_)].Face);
        painterFont_ = selected_;
    }
}

bool PainterCanvas::DrawGlyphs(const Font& f, int left, int baseline, const std::string& text) {
    if (!DrawsAsGlyphRun(text)) {
        return false;
    }
    // Texts that follow one another in one font become one run: the PDF
    // engine writes its text object, colour and font once for the run
    // rather than once for each text, and every glyph keeps its place. The
    // date and description fonts are mostly the same font.
    const bool sameFont =
        runFont_ == selected_ ||
        (runFont_ >= 0 && fonts_[static_cast<std::size_t>(runFont_)].Face == f.Face);
    if (!sameFont) {
        DrawRun();
        runFont_ = selected_;
    }
    qreal x = left;
    for (const char ch : text) {
        const auto b = static_cast<std::size_t>(static_cast<unsigned char>(ch));
        runGlyphs_.append(f.Glyphs[b]);
        runPositions_.append(QPointF(x, baseline));
        x += f.Advances[b];
    }
    return true;
}

void PainterCanvas::DrawRun() {
    if (!runGlyphs_.isEmpty() && runFont_ >= 0 && painter_.isActive()) {
        QGlyphRun run;
        run.setRawFont(fonts_[static_cast<std::size_t>(runFont_)].Raw);
        run.setGlyphIndexes(runGlyphs_);
        run.setPositions(runPositions_);
        painter_.drawGlyphRun(QPointF(0, 0), run);
    }
    runGlyphs_.clear();
    runPositions_.clear();
    runFont_ = -1;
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
    const QFontMetrics& m = *f.Metrics;
    int left = x + offsetX_;
    int baseline = y + m.ascent();
    switch (align_) {
        case kAlignCenterTop:
            left -= m.horizontalAdvance(FromCp1252(text)) / 2;
            break;
        case kAlignRightTop:
            left -= m.horizontalAdvance(FromCp1252(text));
            break;
        case kAlignLeftBottom:
            baseline = y - m.descent();
            break;
        default:
            break;
    }
    if (text.empty() || DrawGlyphs(f, left, baseline, text)) {
        return;
    }
    DrawRun();
    SetPainterFont();
    painter_.drawText(QPoint(left, baseline), FromCp1252(text));
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2) {
    if (painter_.isActive()) {
        rules_.append(QLine(x1 + offsetX_, y1, x2 + offsetX_, y2));
    }
}

}  // namespace novek
