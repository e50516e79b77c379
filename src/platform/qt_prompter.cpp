#include "platform/qt_prompter.hpp"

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

}  // namespace

void QtPrompter::SetUpBox(QMessageBox& box, const UserMessage& message) {
    box.setText(BoxText(message.Text));
    box.setWindowTitle(BoxText(message.Caption));
    box.setTextFormat(Qt::PlainText);

    // Buttons in the low four bits; the first one is the default, as in the
    // message boxes this program was written for.
    switch (message.Flags & 0x0F) {
        case kMbOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case kMbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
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

int QtPrompter::Ask(const UserMessage& message) {
    QMessageBox box(owner_);
    SetUpBox(box, message);
    if (owner_ != nullptr) {
        box.setWindowModality(Qt::WindowModal);
    }
    box.exec();
    // A box closed without a click (the window's close button) answers as
    // its Escape button does.
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr) {
        clicked = box.escapeButton();
    }
    return AnswerOf(box.standardButton(clicked));
}

}  // namespace novek
