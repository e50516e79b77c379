// A program run reduced to its shutdown, run as a child process by the tests:
// shutdown_signals_helper MARKER. Prints "ready" once the handlers are in
// place and "saving" when the shutdown starts; the shutdown takes 300 ms and
// then writes the first signal's number to MARKER. At the end it prints
// "emitted <n>", the number of shutdown requests it saw.
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/shutdown_signals.hpp"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 3;
    }
    const QString marker = QString::fromLocal8Bit(argv[1]);

    // A desktop launch starts with default actions; a test runner may not.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(sig, SIG_DFL);
    }

    novek::ShutdownSignals shutdown;
    int emitted = 0;
    QObject::connect(&shutdown, &novek::ShutdownSignals::shutdownRequested, [&](int sig) {
        if (++emitted > 1) {
            return;
        }
        std::puts("saving");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(sig));
        }
        // Give any signal that came in during the save its chance to arrive.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    std::puts("ready");
    std::fflush(stdout);
    app.exec();
    std::printf("emitted %d\n", emitted);
    return 0;
}
