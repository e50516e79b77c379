// The list boxes of the program's dialogs: lines of Windows-1252 text held in
// one buffer and drawn only where they are visible, with the keyboard
// behaviour and the focus mark that the old list boxes had.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <string_view>

#include "text/line_block.hpp"

namespace novek {

// The lines as a Qt model. A line becomes a QString only when the view asks
// for it, so a list of thousands of lines costs no more to fill than the
// buffer it is copied into.
class ListBoxModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const LineBlock& Lines() const { return lines_; }
    void SetLines(LineBlock lines);
    // REQUIRES: 0 <= row <= rowCount().
    void InsertLine(int row, std::string_view line);
    void Clear();

private:
    LineBlock lines_;
};

class ListBoxView : public QListView {
    Q_OBJECT

public:
    // With `enterOpens`, the lines open something: Enter on a selected line
    // signals enterPressed, and Enter never reaches the dialog's default
    // button, selected line or not. Otherwise Enter is the default button's.
    ListBoxView(bool enterOpens, QWidget* parent);

    ListBoxModel& Lines() const { return *model_; }
    int Selection() const;  // -1 for none
    // The height of one line as the view lays it out, in pixels.
    int LineHeight() const;
    // The height at most `height` that shows whole lines only, as the old list
    // boxes kept theirs: the frame and as many lines as fit, at least one.
    int IntegralHeight(int height) const;

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListBoxModel* model_;
    bool enterOpens_;
};

// Draws a line as the style does, with a focus mark that shows on a selected
// line too: a dotted frame in the line's text colour, as the old list boxes
// drew it.
class ListBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ListBoxDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The item's background and selection as the style draws them, without
    // the text and without the style's own focus mark, which some styles
    // draw too faintly to see on a selected line.
    static void PaintBackground(QPainter* painter, QStyleOptionViewItem opt);
    // The text colour of the line, for its text and its focus frame.
    static QColor TextColour(const QStyleOptionViewItem& opt);
    static void PaintFocusFrame(QPainter* painter, const QStyleOptionViewItem& opt);
    // The rectangle in which the style puts the text of a line.
    static QRect TextRect(const QStyleOptionViewItem& opt);
};

}  // namespace novek
