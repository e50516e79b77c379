#include "printing/progress_dialog.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QThread>
#include <QWindow>
#include <cmath>

#include "print_templates.hpp"

namespace novek {

namespace {

QPointer<TProgressDialog> g_progress;

// Centres `dialog` over `parent`, truncating toward zero.
void CentreOver(QWidget* dialog, QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    const QRect p = parent->frameGeometry();
    const QRect d = dialog->frameGeometry();
    const double left = p.left() + (p.width() / 2.0 - d.width() / 2.0);
    const double top = p.top() + (p.height() / 2.0 - d.height() / 2.0);
    dialog->move(static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)));
}

// Under a window manager a new window shows only once the manager has
// mapped it and the server has exposed it; until then whatever is painted
// into it never reaches the screen, and the report keeps the event loop
// waiting to its end. So the box waits here, at most 3 seconds, until its
// window is exposed and painted; neither input nor a signal's notice (which
// would close the dialogs under the report) is taken meanwhile.
void WaitUntilOnScreen(QWidget* box) {
    constexpr auto kOnlyWindows = QEventLoop::ProcessEventsFlags(
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    QWindow* window = box->windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (window != nullptr && !window->isExposed() && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(kOnlyWindows, 10);
        if (!window->isExposed()) {
            QThread::msleep(2);
        }
    }
    // The expose's own paint, and that of the windows around the box.
    QCoreApplication::processEvents(kOnlyWindows);
}

}  // namespace

TProgressBox::TProgressBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProgressBox"));
    // The column between green and red keeps what it showed: nothing erases
    // the bar before it paints.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, 100, kHeight);
}

void TProgressBox::SetUp() {
    const QRect r = parentWidget()->rect();
    const int right = r.width();
    const int bottom = r.height();
    const int x = static_cast<int>(std::trunc(right / 4.0));
    const int y = static_cast<int>(std::trunc(bottom / 4.0 * 2.6));
    const int width = static_cast<int>(std::trunc(right / 2.0));
    setGeometry(x, y, width, kHeight);
}

int TProgressBox::Split(int width, std::int32_t position, std::int32_t total) {
    const double ratio = total > 0 ? static_cast<double>(position) / total : 0.0;
    return static_cast<int>(std::trunc(0 + (width - 2) * ratio + 1));
}

void TProgressBox::SetTotal(std::int32_t value) {
    total_ = value;
    Changed();
}

void TProgressBox::SetPosition(std::int32_t value) {
    position_ = value;
    Changed();
}

void TProgressBox::Changed() {
    // Painted at once while the report keeps the event loop waiting; a change
    // that moves no pixel is not painted again, so that 16,000 rows cost
    // nothing here.
    if (isVisible() && Split(width(), position_, total_) != paintedSplit_) {
        repaint();
    }
    update();
}

void TProgressBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int right = width();
    const int bottom = height();
    if (paintedSplit_ < 0) {
        // The background the window shows when it first appears.
        painter.fillRect(rect(), palette().window());
    }
    painter.setPen(QPen(QColor(0, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, right - 1, bottom - 1);
    const int split = Split(right, position_, total_);
    // Rectangles with exclusive right and bottom edges.
    const auto fill = [&](int l, int t, int r, int b, QColor colour) {
        if (r > l && b > t) {
            painter.fillRect(QRect(l, t, r - l, b - t), colour);
        }
    };
    fill(1, 1, split, bottom - 1, QColor(0, 240, 0));
    fill(split + 1, 1, right - 1, bottom - 1, QColor(240, 0, 0));
    paintedSplit_ = split;
}

TProgressDialog::TProgressDialog(QWidget* parent)
    : TemplateDialog(ProgressTemplate(), parent), bar_(new TProgressBox(this)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // A window of its own: the disabled event list over which it shows must
    // not grey it out.
    setEnabled(true);
    if (auto* icon = qobject_cast<QLabel*>(Control(kIdProgressIcon))) {
        const int side = icon->width() < icon->height() ? icon->width() : icon->height();
        icon->setPixmap(QApplication::style()
                            ->standardIcon(QStyle::SP_MessageBoxInformation)
                            .pixmap(side, side));
    }
    bar_->SetUp();
    CentreOver(this, parent);
}

void TProgressDialog::paintEvent(QPaintEvent* event) {
    TemplateDialog::paintEvent(event);
    // The thin border of a window without caption.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void OpenProgress(QWidget* parent, const std::string& text, std::int32_t total) {
    if (g_progress) {
        CloseProgress();
    }
    auto* dialog = new TProgressDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    g_progress = dialog;
    dialog->show();
    dialog->Bar()->SetTotal(total);
    dialog->SetText(kIdProgressText, text);
    // The box shows at once, before the report keeps the event loop waiting.
    WaitUntilOnScreen(dialog);
    dialog->repaint();
}

void SetProgress(std::int32_t position) {
    if (g_progress) {
        g_progress->Bar()->SetPosition(position);
    }
}

void CloseProgress() {
    if (!g_progress) {
        return;
    }
    TProgressDialog* dialog = g_progress;
    g_progress = nullptr;
    if (QWidget* parent = dialog->parentWidget()) {
        parent->activateWindow();
    }
    delete dialog;
}

TProgressDialog* OpenProgressDialog() {
    return g_progress;
}

}  // namespace novek
