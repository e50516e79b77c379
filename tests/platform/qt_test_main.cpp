// The main() of the widget tests: a QApplication on the offscreen platform
// unless another one is asked for, then every GoogleTest test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "platform/qt_test_support.hpp"

namespace novek::test {

bool WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act) {
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && !acted) {
            acted = true;
            poll.stop();
            act(modal);
        }
    });
    QTimer safety;
    safety.setSingleShot(true);
    safety.setInterval(5000);
    QObject::connect(&safety, &QTimer::timeout, [] {
        for (int i = 0; i < 10; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                break;
            }
            ADD_FAILURE() << "a modal window was left open";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                // Past any override that might refuse to close.
                dialog->QDialog::done(QDialog::Rejected);
            } else {
                modal->close();
            }
        }
    });
    poll.start();
    safety.start();
    open();
    return acted;
}

int TopLevelWidgetsLeft() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

}  // namespace novek::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
