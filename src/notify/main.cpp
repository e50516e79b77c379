// novek-notify: the day's reminders as desktop notifications, for as long as
// the session runs, or once with --once.
#include <QCoreApplication>
#include <QLockFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "notify/notify_agent.hpp"
#include "os/profile_file.hpp"
#include "platform/shutdown_signals.hpp"
#include "platform/single_instance.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/text_ids.hpp"

namespace {

constexpr char kUsage[] =
    "usage: novek-notify [--once]\n"
    "Shows the reminders of novek as desktop notifications: each day at the\n"
    "notification time (setting NotifyTime, default 08:00), after a resume and\n"
    "after the calendar was saved. Runs until SIGTERM, SIGINT or SIGHUP.\n"
    "  --once   send what is due now, wait until the server has taken it, end\n"
    "           (0; 1 when there is no notification server)\n";

// The agent's own lock beside novek's: the agent and the program run side
// by side, but two agents of one user never do.
QString AgentLockPath(const QString& runtimeDir) {
    const QString novekLock = novek::SingleInstance::LockPath(runtimeDir);
    return novekLock.left(novekLock.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral("novek-notify.lock");
}

}  // namespace

int main(int argc, char** argv) {
    bool once = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) {
            once = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "novek-notify: unknown argument %s (see novek-notify --help)\n",
                         argv[i]);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);

    std::unique_ptr<QLockFile> lock;
    const QString dir = novek::SingleInstance::DefaultRuntimeDir();
    if (!dir.isEmpty()) {
        lock = std::make_unique<QLockFile>(AgentLockPath(dir));
        // Held for the whole run: only a holder that is gone makes it stale.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(100) && lock->error() == QLockFile::LockFailedError) {
            novek::ProfileFile profile(novek::ProfileFile::DefaultPath());
            novek::SettingsStore store(profile);
            const std::int16_t language = novek::ReadLanguageSetting(store);
            std::fprintf(stderr, "%s\n",
                         novek::Cp1252ToUtf8(
                             novek::LoadText(language, novek::kTextNotifyAlreadyRunning, 255))
                             .c_str());
            return 0;
        }
    }

    novek::ShutdownSignals shutdown;
    QObject::connect(&shutdown, &novek::ShutdownSignals::shutdownRequested, &app,
                     [&app] { app.exit(0); });
    novek::NotifyAgent agent(once);
    QObject::connect(
        &agent, &novek::NotifyAgent::finished, &app, [&app](int code) { app.exit(code); },
        Qt::QueuedConnection);
    if (!agent.Start()) {
        return 1;
    }
    return app.exec();
}
