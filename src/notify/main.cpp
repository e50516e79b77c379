// novek-notify: the day's reminders as desktop notifications, for as long as
// the session runs, or once with --once.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "notify/notify_agent.hpp"
#include "os/instance_lock.hpp"
#include "os/profile_file.hpp"
#include "platform/shutdown_signals.hpp"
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

// The agent's own lock in the folder of novek's: the agent and the program
// run side by side, but two agents of one user never do, whatever their
// environment.
std::string AgentLockPath(const std::string& folder) {
    const std::string novekLock = novek::InstanceLockPath(folder);
    return novekLock.substr(0, novekLock.rfind('/') + 1) + "novek-notify.lock";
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

    std::unique_ptr<novek::InstanceLock> lock;
    const std::string folder = novek::InstanceLockFolder();
    // Without a private folder the agent runs unguarded, as novek does.
    if (!folder.empty() &&
        novek::InstanceLock::TryHold(AgentLockPath(folder), "novek-notify", lock) ==
            novek::InstanceLock::Outcome::Busy) {
        novek::ProfileFile profile(novek::ProfileFile::DefaultPath());
        novek::SettingsStore store(profile);
        const std::int16_t language = novek::ReadLanguageSetting(store);
        std::fprintf(
            stderr, "%s\n",
            novek::Cp1252ToUtf8(novek::LoadText(language, novek::kTextNotifyAlreadyRunning, 255))
                .c_str());
        return 0;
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
