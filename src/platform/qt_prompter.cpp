#include "platform/qt_prompter.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

namespace novek {

namespace {

QString BoxText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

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
    box.setText(BoxText(message.Text));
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
