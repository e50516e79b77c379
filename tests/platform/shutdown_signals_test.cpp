#include "platform/shutdown_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace novek {
namespace {

const QString kHelper = QStringLiteral(NOVEK_SHUTDOWN_SIGNALS_HELPER);

bool WaitForLine(QProcess& proc, const QByteArray& line) {
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (proc.canReadLine()) {
            seen = proc.readLine().trimmed();
            if (seen == line) {
                return true;
            }
        } else if (!proc.waitForReadyRead(100) && proc.state() == QProcess::NotRunning) {
            return false;
        }
    }
    return false;
}

TEST(ShutdownSignalsTest, SecondSignalDuringTheSaveDoesNotCutItShort) {
    struct Pair {
        int first;
        int second;
    };
    const std::vector<Pair> pairs = {{SIGTERM, SIGTERM}, {SIGINT, SIGHUP}, {SIGHUP, SIGINT}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << "signals " << p.first << ", " << p.second);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString marker = dir.filePath("saved");

        QProcess proc;
        proc.start(kHelper, {marker});
        ASSERT_TRUE(WaitForLine(proc, "ready"));
        ASSERT_EQ(::kill(static_cast<pid_t>(proc.processId()), p.first), 0);
        ASSERT_TRUE(WaitForLine(proc, "saving"));
        ASSERT_EQ(::kill(static_cast<pid_t>(proc.processId()), p.second), 0);
        ASSERT_TRUE(proc.waitForFinished(20000));

        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0);
        EXPECT_EQ(proc.readAllStandardOutput(), "emitted 1\n");
        QFile saved(marker);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray::number(p.first));
    }
}

volatile sig_atomic_t gEarlierHandlerHits = 0;
extern "C" void EarlierHandler(int) {
    gEarlierHandlerHits = gEarlierHandlerHits + 1;
}

void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(sig, &action, nullptr), 0);
}

void (*HandlerOf(int sig))(int) {
    struct sigaction action {};
    ::sigaction(sig, nullptr, &action);
    return action.sa_handler;
}

TEST(ShutdownSignalsTest, HandlesOnlyItsLifetimeAndLeavesIgnoredSignalsAlone) {
    int argc = 1;
    char name[] = "shutdown_signals_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    SetHandler(SIGTERM, EarlierHandler);
    SetHandler(SIGINT, SIG_DFL);
    // Started under nohup, say.
    SetHandler(SIGHUP, SIG_IGN);
    gEarlierHandlerHits = 0;

    std::vector<int> requests;
    {
        ShutdownSignals shutdown;
        QObject::connect(&shutdown, &ShutdownSignals::shutdownRequested,
                         [&](int sig) { requests.push_back(sig); });
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);

        ::raise(SIGINT);
        ::raise(SIGTERM);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        ::raise(SIGTERM);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

        EXPECT_EQ(requests, std::vector<int>{SIGINT});
        EXPECT_EQ(gEarlierHandlerHits, 0);
    }

    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    ::raise(SIGTERM);
    EXPECT_EQ(gEarlierHandlerHits, 1);

    SetHandler(SIGTERM, SIG_DFL);
    SetHandler(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace novek
