// The progress box shown while a report prints: an icon, a line of text and a
// bar whose green part grows from the left while the rest stays red. There is
// at most one at a time; it has no buttons.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/template_dialog.hpp"
#include "report/report_canvas.hpp"

namespace novek {

// Controls of the progress box.
enum ProgressControl : int {
    kIdProgressText = 201,
    kIdProgressIcon = 10000,
};

// The bar, painted entirely by itself.
class TProgressBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 15;

    explicit TProgressBox(QWidget* parent);

    // Places the bar in its parent's client area: a quarter of the width in,
    // half the width wide, its top at 65 % of the height.
    void SetUp();

    virtual void SetPosition(std::int32_t value);
    virtual void SetTotal(std::int32_t value);

    std::int32_t Total() const { return total_; }
    std::int32_t Position() const { return position_; }

    // The column where green ends and red begins, for a bar `width` wide.
    static int Split(int width, std::int32_t position, std::int32_t total);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();

    std::int32_t total_ = 0;
    std::int32_t position_ = 0;
    int paintedSplit_ = -1;  // the split of the last paint; -1 before the first
};

class TProgressDialog : public TemplateDialog {
    Q_OBJECT

public:
    explicit TProgressDialog(QWidget* parent);

    TProgressBox* Bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TProgressBox* bar_;  // a child; Qt deletes it with the dialog
};

// Opens the progress box over `parent` with `text` (Windows-1252) and an
// empty bar; an open one is closed first.
void OpenProgress(QWidget* parent, const std::string& text, std::int32_t total);
// Moves the bar of the open box; nothing when none is open.
void SetProgress(std::int32_t position);
// Closes the open box and activates its parent; nothing when none is open.
void CloseProgress();
// The open box, or nullptr.
TProgressDialog* OpenProgressDialog();

// The progress box as the reports see it.
class ProgressBoxProgress : public ReportProgress {
public:
    explicit ProgressBoxProgress(QWidget* parent) : parent_(parent) {}
    void Open(const std::string& text, std::int32_t total) override {
        OpenProgress(parent_, text, total);
    }
    void Set(std::int32_t position) override { SetProgress(position); }
    void Close() override { CloseProgress(); }

private:
    QWidget* parent_;
};

}  // namespace novek
