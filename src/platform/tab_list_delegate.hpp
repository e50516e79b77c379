// List box lines whose tabs jump to fixed stops, so that the columns of the
// program's lists line up the way their users know them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/list_box.hpp"

class QFontMetrics;
class QWidget;

namespace novek {

// Stops given in dialog units of the list's font, in pixels.
std::vector<int> TabStopPixels(const std::vector<int>& stops, int averageCharWidth);

// The x position of each tab-separated column, given the widths of the
// columns: the first at 0, each further one at the first stop to the right of
// where the column before it ends. Past the last stop, stops repeat at the
// last interval (one stop repeats itself; with none, every `defaultInterval`).
std::vector<int> TabColumnX(const std::vector<int>& columnWidths,
                            const std::vector<int>& stopPixels, int defaultInterval);

class TabListDelegate : public ListBoxDelegate {
    Q_OBJECT

public:
    explicit TabListDelegate(QObject* parent) : ListBoxDelegate(parent) {}

    // REQUIRES: stops in the list font's dialog units, ascending.
    void SetTabStops(std::vector<int> stops) { stops_ = std::move(stops); }
    const std::vector<int>& TabStops() const { return stops_; }

    // The list's lines (Windows-1252) as they are added and cleared. A stop
    // that the widest text of its column would pass moves right for every
    // line alike, so that the columns stay straight and never overlap.
    void Measure(std::string_view line, const QWidget& list);
    void ResetMeasure() {
        widest_.clear();
        recent_.clear();
    }
    // Texts (Windows-1252) that the columns before the stops must hold,
    // whichever lines the list shows: the widest text each column can take,
    // so that a stop never moves with the lines. Kept over ResetMeasure.
    void SetColumnFloor(const std::vector<std::string>& widest, const QWidget& list);

    // Where the columns of `text` start, in pixels from the line's text edge.
    std::vector<int> ColumnX(const QString& text, const QFontMetrics& metrics) const;
    // The same for a line already split at its tabs.
    std::vector<int> ColumnX(const QStringList& columns, const QFontMetrics& metrics) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The stops in pixels, moved right where a column is wider.
    std::vector<int> EffectiveStops(const QFontMetrics& metrics) const;

    // Looks texts up by their bytes, without a copy.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using WidthTable = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

    // The width of a Windows-1252 text in the list's font, each text laid
    // out once.
    int TextWidth(const QWidget& list, std::string_view text);
    WidthTable& TableFor(const QWidget& list);

    // The last few texts of a column and their widths: in a sorted list the
    // same few dates and labels alternate for many lines.
    struct RecentTexts {
        static constexpr std::size_t kSize = 4;
        std::array<std::string, kSize> Text;
        std::array<int, kSize> Width{};
        std::size_t Next = 0;  // the slot to overwrite
    };

    std::vector<int> stops_;
    std::vector<int> widest_;          // per column before a stop, in pixels
    std::vector<int> floor_;           // the same for the texts of SetColumnFloor
    std::vector<RecentTexts> recent_;  // per column before a stop
    QFont tableFont_;
    int tableDpi_ = 0;
    WidthTable* table_ = nullptr;  // the widths of tableFont_ at tableDpi_
};

}  // namespace novek
