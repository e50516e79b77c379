#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace novek {
namespace {

const QString kHelper = QStringLiteral(NOVEK_SINGLE_INSTANCE_HELPER);

class SingleInstanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    static void TearDownTestSuite() { app_.reset(); }

    // A helper with the activation variables of `env` only.
    static std::unique_ptr<QProcess> StartHelper(const QString& dir, qint64 startAt, int expected,
                                                 const QStringList& env = {},
                                                 const QStringList& more = {}) {
        auto proc = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        e.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        for (const QString& kv : env) {
            if (kv.section('=', 1).isEmpty()) {
                e.remove(kv.section('=', 0, 0));  // "NAME=": not set at all
            } else {
                e.insert(kv.section('=', 0, 0), kv.section('=', 1));
            }
        }
        proc->setProcessEnvironment(e);
        proc->start(kHelper,
                    QStringList{dir, QString::number(startAt), QString::number(expected)} + more);
        return proc;
    }

    // Runs our own event loop while the helper runs, so that an instance in
    // this process can answer it.
    static void FinishPumping(QProcess& proc) {
        QElapsedTimer timer;
        timer.start();
        while (proc.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            proc.waitForFinished(10);
        }
        // Requests still in our socket's queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    static void PumpFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    QTemporaryDir dir_;

private:
    static inline int argc_ = 1;
    static inline char name_[] = "single_instance_test";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QCoreApplication> app_;
};

TEST_F(SingleInstanceTest, SecondStartRaisesFirstWithItsTokenAndEnds) {
    ASSERT_TRUE(dir_.isValid());
    std::vector<QByteArray> tokens;
    {
        SingleInstance first(dir_.path());
        ASSERT_TRUE(first.Acquire());
        QObject::connect(&first, &SingleInstance::activationRequested,
                         [&](const QByteArray& t) { tokens.push_back(t); });

        struct Case {
            QStringList env;
            QByteArray token;
        };
        const std::vector<Case> cases = {
            {{"XDG_ACTIVATION_TOKEN=wl-42"}, "wl-42"},
            {{"DESKTOP_STARTUP_ID=x11_TIME123"}, "x11_TIME123"},
            {{"XDG_ACTIVATION_TOKEN=wl-7", "DESKTOP_STARTUP_ID=x11-7"}, "wl-7"},
            {{}, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.token.toStdString());
            tokens.clear();
            auto second = StartHelper(dir_.path(), 0, 0, c.env);
            FinishPumping(*second);
            EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second->exitCode(), 1);
            EXPECT_EQ(second->readAllStandardOutput(), "second\n");
            ASSERT_EQ(tokens.size(), 1u);
            EXPECT_EQ(tokens[0], c.token);
        }
    }

    // Once the first has ended normally, the next start is the first again.
    auto next = StartHelper(dir_.path(), 0, 0);
    ASSERT_TRUE(next->waitForFinished(20000));
    EXPECT_EQ(next->exitCode(), 0);
    EXPECT_EQ(next->readAllStandardOutput(), "first\n");
    EXPECT_FALSE(QFile::exists(dir_.filePath("novek.lock")));
}

TEST_F(SingleInstanceTest, RunKilledOutrightBlocksNothing) {
    ASSERT_TRUE(dir_.isValid());
    auto crashed = StartHelper(dir_.path(), 0, -1);
    ASSERT_TRUE(crashed->waitForReadyRead(20000));
    ASSERT_EQ(crashed->readAllStandardOutput(), "first\n");
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(5000));
    ASSERT_EQ(crashed->exitStatus(), QProcess::CrashExit);
    // What the killed run left behind is what a next start must cope with.
    ASSERT_TRUE(QFile::exists(dir_.filePath("novek.lock")));
    ASSERT_TRUE(QFile::exists(dir_.filePath("novek.socket")));

    SingleInstance next(dir_.path());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(next.Acquire());
    EXPECT_LT(timer.elapsed(), 1000);

    // The leftover socket has been replaced by a live one.
    std::vector<QByteArray> tokens;
    QObject::connect(&next, &SingleInstance::activationRequested,
                     [&](const QByteArray& t) { tokens.push_back(t); });
    auto later = StartHelper(dir_.path(), 0, 0, {"XDG_ACTIVATION_TOKEN=after-crash"});
    FinishPumping(*later);
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_EQ(tokens, std::vector<QByteArray>{"after-crash"});
}

TEST_F(SingleInstanceTest, SimultaneousStartsLeaveExactlyOneRunning) {
    constexpr int kStarts = 8;
    for (const bool staleLock : {false, true}) {
        SCOPED_TRACE(staleLock ? "over a killed run's lock" : "in a fresh folder");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (staleLock) {
            auto crashed = StartHelper(dir.path(), 0, -1);
            ASSERT_TRUE(crashed->waitForReadyRead(20000));
            crashed->kill();
            ASSERT_TRUE(crashed->waitForFinished(5000));
            ASSERT_TRUE(QFile::exists(dir.filePath("novek.lock")));
        }

        // Every helper waits for the same moment, late enough for all of them
        // to be up even under the sanitizers.
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(StartHelper(dir.path(), startAt, kStarts - 1,
                                         {QStringLiteral("XDG_ACTIVATION_TOKEN=start-%1").arg(i)}));
        }
        int firsts = 0;
        int winner = -1;
        for (int i = 0; i < kStarts; ++i) {
            ASSERT_TRUE(starts[i]->waitForFinished(30000));
            ASSERT_EQ(starts[i]->exitStatus(), QProcess::NormalExit);
            if (starts[i]->exitCode() == 0) {
                ++firsts;
                winner = i;
            } else {
                EXPECT_EQ(starts[i]->exitCode(), 1);
            }
        }
        ASSERT_EQ(firsts, 1);

        // The one left running heard from every other start.
        const QList<QByteArray> lines = starts[winner]->readAllStandardOutput().split('\n');
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], "first");
        std::set<std::string> heard;
        for (const QByteArray& line : lines.mid(1)) {
            if (line.startsWith("token:")) {
                heard.insert(line.mid(6).toStdString());
            }
        }
        std::set<std::string> others;
        for (int i = 0; i < kStarts; ++i) {
            if (i != winner) {
                others.insert("start-" + std::to_string(i));
            }
        }
        EXPECT_EQ(heard, others);
    }
}

// Only a whole line asks for the main dialog: a connection that ends early or
// sends more than any token is dropped, and the socket stays the user's own.
TEST_F(SingleInstanceTest, StrayConnectionsAskForNothing) {
    ASSERT_TRUE(dir_.isValid());
    SingleInstance first(dir_.path());
    ASSERT_TRUE(first.Acquire());
    std::vector<QByteArray> tokens;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QByteArray& t) { tokens.push_back(t); });
    const QByteArray path = QFile::encodeName(dir_.filePath("novek.socket"));
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, mode_t{0600});

    const auto send = [&](const QByteArray& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(
            ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL),
            bytes.size());
        ::close(fd);
        PumpFor(200);
    };
    send("no line end");
    send(QByteArray(5000, 'x'));
    EXPECT_TRUE(tokens.empty());
    send("in two\nlines\n");
    EXPECT_EQ(tokens, std::vector<QByteArray>{"in two"});
}

// The program takes the lock before it has a QCoreApplication (before it
// opens the display). A later start that knocks in that moment is answered
// once the application is there: its request waits in the socket's queue.
TEST_F(SingleInstanceTest, ARequestBeforeTheApplicationExistsIsAnswered) {
    ASSERT_TRUE(dir_.isValid());
    auto first = StartHelper(dir_.path(), 0, 1, {}, {QStringLiteral("early")});
    ASSERT_TRUE(first->waitForReadyRead(20000));
    ASSERT_EQ(first->readLine(), "first\n");
    auto second = StartHelper(dir_.path(), 0, 0, {QStringLiteral("XDG_ACTIVATION_TOKEN=early-1")});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(second->readAllStandardOutput(), "second\n");
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(first->readAllStandardOutput(), "token:early-1\n");
}

// Every start of the user finds the lock of the running one, whatever its
// environment: the session's variables set, unset or pointing elsewhere, as
// from cron, ssh or su. Each case is one helper holding the lock under one
// environment and a second under another.
TEST_F(SingleInstanceTest, EveryEnvironmentFindsTheSameLock) {
    if (qgetenv("NOVEK_OWN_LOCK_FOLDER") != "1") {
        GTEST_SKIP() << "the program's own lock folder would be the user's: no private mount here";
    }
    ASSERT_TRUE(dir_.isValid());
    const QString run = dir_.filePath("run");
    const QString other = dir_.filePath("other");
    const QString open = dir_.filePath("open");
    for (const QString& d : {run, other, open}) {
        ASSERT_TRUE(QDir().mkdir(d));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    struct Env {
        const char* Name;
        QStringList Vars;
    };
    const std::vector<Env> envs = {
        {"session", {"XDG_RUNTIME_DIR=" + run}},
        {"no session (cron)", {"XDG_RUNTIME_DIR="}},
        {"another private folder", {"XDG_RUNTIME_DIR=" + other}},
        {"a folder open to all", {"XDG_RUNTIME_DIR=" + open}},
        {"su without -", {"XDG_RUNTIME_DIR=/run/user/1", "HOME=" + other, "TMPDIR=" + other}},
    };
    for (const Env& first : envs) {
        for (const Env& second : envs) {
            SCOPED_TRACE(std::string(first.Name) + " / " + second.Name);
            auto holder = StartHelper(QStringLiteral("-"), 0, -1, first.Vars);
            ASSERT_TRUE(holder->waitForReadyRead(20000));
            ASSERT_EQ(holder->readLine(), "first\n");
            auto later = StartHelper(QStringLiteral("-"), 0, 0, second.Vars);
            ASSERT_TRUE(later->waitForFinished(20000));
            EXPECT_EQ(later->exitCode(), 1);
            EXPECT_EQ(later->readAllStandardOutput(), "second\n");
            holder->kill();
            holder->waitForFinished(20000);
        }
    }
}

}  // namespace
}  // namespace novek
