#include "platform/tab_list_delegate.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace novek {

namespace {

// The old list boxes put a stop every 32 dialog units when given none.
constexpr int kDefaultStopUnits = 32;

int ToPixels(int units, int averageCharWidth) {
    return units * averageCharWidth / 4;
}

int NextStop(int pen, const std::vector<int>& stops, int defaultInterval) {
    for (int stop : stops) {
        if (stop > pen) {
            return stop;
        }
    }
    int last = 0;
    int interval = defaultInterval;
    if (!stops.empty()) {
        last = stops.back();
        interval = stops.size() > 1 ? last - stops[stops.size() - 2] : last;
    }
    if (interval <= 0) {
        return pen;
    }
    if (pen < last) {
        return last;
    }
    return last + ((pen - last) / interval + 1) * interval;
}

}  // namespace

std::vector<int> TabStopPixels(const std::vector<int>& stops, int averageCharWidth) {
    std::vector<int> pixels;
    pixels.reserve(stops.size());
    for (int stop : stops) {
        pixels.push_back(ToPixels(stop, averageCharWidth));
    }
    return pixels;
}

std::vector<int> TabColumnX(const std::vector<int>& columnWidths,
                            const std::vector<int>& stopPixels, int defaultInterval) {
    std::vector<int> xs;
    xs.reserve(columnWidths.size());
    int pen = 0;
    for (std::size_t i = 0; i < columnWidths.size(); ++i) {
        if (i > 0) {
            pen = NextStop(pen, stopPixels, defaultInterval);
        }
        xs.push_back(pen);
        pen += columnWidths[i];
    }
    return xs;
}

void TabListDelegate::Measure(const QString& text, const QFontMetrics& metrics) {
    // Only the columns before a stop can push it; the texts there repeat
    // (dates, labels), so their widths are kept.
    if (stops_.empty()) {
        return;
    }
    if (widest_.size() < stops_.size()) {
        widest_.resize(stops_.size(), 0);
    }
    qsizetype from = 0;
    for (std::size_t k = 0; k < stops_.size(); ++k) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'), from);
        if (tab < 0) {
            return;
        }
        const QString column = text.mid(from, tab - from);
        auto it = widths_.constFind(column);
        if (it == widths_.constEnd()) {
            it = widths_.insert(column, metrics.horizontalAdvance(column));
        }
        widest_[k] = std::max(widest_[k], it.value());
        from = tab + 1;
    }
}

std::vector<int> TabListDelegate::EffectiveStops(const QFontMetrics& metrics) const {
    std::vector<int> stops = TabStopPixels(stops_, metrics.averageCharWidth());
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    int columnStart = 0;
    for (std::size_t k = 0; k < stops.size() && k < widest_.size(); ++k) {
        stops[k] = std::max(stops[k], columnStart + widest_[k] + gap);
        columnStart = stops[k];
    }
    return stops;
}

std::vector<int> TabListDelegate::ColumnX(const QString& text, const QFontMetrics& metrics) const {
    std::vector<int> widths;
    for (const QString& column : text.split(QLatin1Char('\t'))) {
        widths.push_back(metrics.horizontalAdvance(column));
    }
    const int average = metrics.averageCharWidth();
    return TabColumnX(widths, EffectiveStops(metrics), ToPixels(kDefaultStopUnits, average));
}

void TabListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Background, selection and focus as the style draws them; the text here.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QPalette::ColorGroup group = QPalette::Disabled;
    if (opt.state & QStyle::State_Enabled) {
        group = (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    }
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->setClipRect(textRect);
    const QStringList columns = text.split(QLatin1Char('\t'));
    const std::vector<int> xs = ColumnX(text, opt.fontMetrics);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QRect cell = textRect;
        cell.setLeft(textRect.left() + xs[static_cast<std::size_t>(i)]);
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns[i]);
    }
    painter->restore();
}

}  // namespace novek
