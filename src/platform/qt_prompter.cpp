#include "platform/qt_prompter.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>
#include <algorithm>

namespace novek {

namespace {

QString BoxText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kNoBreakSpace(0x00A0);

// One line's paths made unbreakable.
QString KeepLinePathsWhole(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '));
    QStringList out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!words[i].startsWith(QLatin1Char('/'))) {
            out.push_back(words[i]);
            continue;
        }
        // A folder's name may hold blanks: the path goes on over the words
        // that still hold a '/', up to one that begins a path of its own.
        qsizetype last = i;
        while (last + 1 < words.size() && words[last + 1].contains(QLatin1Char('/')) &&
               !words[last + 1].startsWith(QLatin1Char('/'))) {
            ++last;
        }
        const QString path = words.mid(i, last - i + 1).join(kNoBreakSpace);
        QString joined;
        joined.reserve(path.size() * 2);
        for (qsizetype k = 0; k < path.size(); ++k) {
            // Never between the two halves of a surrogate pair.
            if (k > 0 && !path[k].isLowSurrogate()) {
                joined += kWordJoiner;
            }
            joined += path[k];
        }
        out.push_back(joined);
        i = last;
    }
    return out.join(QLatin1Char(' '));
}

// The room a window manager's title bar takes besides its caption: the
// window's icon and its buttons, in lines of the caption's font.
constexpr int kTitleBarRoomLines = 8;
// A caption too long for any screen is cut after all.
constexpr int kMaxBoxWidth = 1000;

}  // namespace

QString KeepPathsWhole(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = KeepLinePathsWhole(line);
    }
    return lines.join(QLatin1Char('\n'));
}

int CaptionWidth(const QString& caption) {
    // Title bars mostly set their captions in bold.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + kTitleBarRoomLines * metrics.height();
}

namespace {

int AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return kIdCancel;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return kIdOk;
    }
}

// A question with Yes and No and no Cancel has no answer for Escape or the
// close button: both would answer for the user without a choice.
class ChoiceRequired : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            return true;
        }
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void QtPrompter::SetUpBox(QMessageBox& box, const UserMessage& message) {
    box.setText(KeepPathsWhole(BoxText(message.Text)));
    box.setWindowTitle(BoxText(message.Caption));
    box.setTextFormat(Qt::PlainText);

    // Buttons in the low four bits; the first one is the default, as in the
    // message boxes this program was written for, unless the flags name the
    // second.
    const bool second = (message.Flags & kMbDefButton2) != 0;
    switch (message.Flags & 0x0F) {
        case kMbOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case kMbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
            box.setWindowFlag(Qt::WindowCloseButtonHint, false);
            box.installEventFilter(new ChoiceRequired(&box));
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }

    switch (message.Flags & 0xF0) {
        case kMbIconStop:
            box.setIcon(QMessageBox::Critical);
            break;
        case kMbIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case kMbIconExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }

    // A box is at least as wide as its caption, so that the window manager
    // need not cut it. The box sizes itself by its layout's minimum width,
    // and the layout is made anew when the icon changes: so this comes last.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = std::min(CaptionWidth(box.windowTitle()), kMaxBoxWidth);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QWidget* QtPrompter::OwnerNow() const {
    if (owner_ != nullptr) {
        return owner_;
    }
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? modal : nullptr;
}

int QtPrompter::Ask(const UserMessage& message) {
    QWidget* owner = OwnerNow();
    QMessageBox box(owner);
    SetUpBox(box, message);
    if (owner != nullptr) {
        box.setWindowModality(Qt::WindowModal);
    }
    box.exec();
    // A box closed without a click (the window's close button, or the end of
    // the program closing every dialog) answers as its Escape button does; a
    // Yes/No box, which has none, answers No, the answer that changes nothing.
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) {
        clicked = box.escapeButton();
    }
    if (clicked == nullptr && (message.Flags & 0x0F) == kMbYesNo) {
        return kIdNo;
    }
    return AnswerOf(box.standardButton(clicked));
}

}  // namespace novek
