// A start of the program reduced to its single-instance check, run as a child
// process by the tests: single_instance_helper DIR START_AT_MS EXPECTED [early]
//   DIR          folder of the lock and the socket; "-" for the program's own
//   START_AT_MS  wall-clock time (ms since the epoch) to wait for, so that
//                several helpers race; 0 starts at once
//   EXPECTED     as the first instance, stay until this many activation
//                requests came in (at most 20 s); -1 stays until killed
//   early        take the lock before the QCoreApplication exists, as the
//                program does before it opens the display, and only a
//                moment later create it and serve
// Prints "first" or "second"; the first prints "token:<t>" per request.
// Exit code 0 for the first instance, 1 for a later one.
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

#include "platform/single_instance.hpp"

int main(int argc, char** argv) {
    const bool early = argc == 5 && QByteArray(argv[4]) == "early";
    if (argc != 4 && !early) {
        return 3;
    }
    std::optional<QCoreApplication> app;
    if (!early) {
        app.emplace(argc, argv);
    }
    const QString dir = QByteArray(argv[1]) == "-" ? novek::SingleInstance::DefaultRuntimeDir()
                                                   : QString::fromLocal8Bit(argv[1]);
    const qint64 startAt = QByteArray(argv[2]).toLongLong();
    const int expected = QByteArray(argv[3]).toInt();

    const qint64 wait = startAt - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0) {
        QThread::msleep(static_cast<unsigned long>(wait));
    }

    novek::SingleInstance instance(dir);
    if (!instance.Acquire()) {
        std::puts("second");
        return 1;
    }
    std::puts("first");
    std::fflush(stdout);
    if (early) {
        // Later starts knock meanwhile; their requests wait in the queue.
        QThread::msleep(500);
        app.emplace(argc, argv);
        instance.Serve();
    }

    int received = 0;
    QObject::connect(&instance, &novek::SingleInstance::activationRequested,
                     [&](const QByteArray& token) {
                         std::printf("token:%s\n", token.constData());
                         std::fflush(stdout);
                         if (++received == expected) {
                             app->quit();
                         }
                     });
    if (expected == 0) {
        return 0;
    }
    if (expected > 0) {
        QTimer::singleShot(20000, &*app, &QCoreApplication::quit);
    }
    app->exec();
    return 0;
}
