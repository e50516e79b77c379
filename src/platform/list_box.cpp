#include "platform/list_box.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <utility>

#include "platform/cp1252_validator.hpp"

namespace novek {

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.Count());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return FromCp1252(lines_.Line(static_cast<std::size_t>(index.row())));
    }
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void ListBoxModel::SetLines(LineBlock lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void ListBoxModel::InsertLine(int row, std::string_view line) {
    beginInsertRows(QModelIndex(), row, row);
    lines_.Insert(static_cast<std::size_t>(row), line);
    endInsertRows();
}

void ListBoxModel::Clear() {
    beginResetModel();
    lines_.Clear();
    endResetModel();
}

ListBoxView::ListBoxView(bool enterOpens, QWidget* parent)
    : QListView(parent), model_(new ListBoxModel(this)), enterOpens_(enterOpens) {
    setModel(model_);
}

int ListBoxView::Selection() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

int ListBoxView::LineHeight() const {
    if (model_->rowCount() > 0) {
        return std::max(1, sizeHintForRow(0));
    }
    // Every line is as high as any other; an empty list measures a line it
    // holds for a moment.
    auto* self = const_cast<ListBoxView*>(this);
    self->model_->InsertLine(0, "\xC1g");
    const int height = sizeHintForRow(0);
    self->model_->Clear();
    return std::max(1, height);
}

int ListBoxView::IntegralHeight(int height) const {
    const int frame = 2 * frameWidth();
    const int line = LineHeight();
    const int lines = std::max(1, (height - frame) / line);
    return frame + lines * line;
}

void ListBoxView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Down || key == Qt::Key_Up) && Selection() < 0 &&
        model_->rowCount() > 0) {
        // The focus mark sits on the first line before anything is selected;
        // the first step selects that line rather than the one after it.
        const QModelIndex first = model_->index(0, 0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        scrollTo(first);
        event->accept();
        return;
    }
    if (enterOpens_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The lines open something: Enter is theirs, and without a selected
        // line it does nothing, rather than closing the dialog by surprise.
        event->accept();
        if (Selection() >= 0) {
            emit enterPressed();
        }
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool focus = (opt.state & QStyle::State_HasFocus) != 0;
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (focus) {
        PaintFocusFrame(painter, opt);
    }
}

void ListBoxDelegate::PaintBackground(QPainter* painter, QStyleOptionViewItem opt) {
    opt.text.clear();
    opt.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QColor ListBoxDelegate::TextColour(const QStyleOptionViewItem& opt) {
    QPalette::ColorGroup group = QPalette::Disabled;
    if (opt.state & QStyle::State_Enabled) {
        group = (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    }
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    return opt.palette.color(group, role);
}

void ListBoxDelegate::PaintFocusFrame(QPainter* painter, const QStyleOptionViewItem& opt) {
    QPen pen(TextColour(opt), 0, Qt::DotLine);
    pen.setCosmetic(true);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QRect ListBoxDelegate::TextRect(const QStyleOptionViewItem& opt) {
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return opt.rect.adjusted(margin, 0, -margin, 0);
}

}  // namespace novek
