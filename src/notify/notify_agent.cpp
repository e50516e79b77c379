#include "notify/notify_agent.hpp"

#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>
#include <cerrno>
#include <cstdio>

#include "app/calendar_file_messages.hpp"
#include "app/settings_store.hpp"
#include "app/start_settings.hpp"
#include "os/atomic_file.hpp"
#include "os/profile_file.hpp"
#include "os/user_folders.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginInterface = QStringLiteral("org.freedesktop.login1.Manager");

constexpr std::size_t kMaxStateBytes = 4 * 1024 * 1024;
constexpr int kMaxInFlight = 8;
// How far beyond the reminder window the kept part of the calendar reaches.
constexpr int kKeptDaysAhead = 31;

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void SayOnStderr(const std::string& utf8) {
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
}

std::string Catalogue(std::int16_t language, std::uint16_t id) {
    return Cp1252ToUtf8(LoadText(language, id, 255));
}

// A server that reads markup in the body reads "&" and "<" as markup too.
QString BodyText(const std::string& utf8, bool markup) {
    QString text = Q(utf8);
    return markup ? text.toHtmlEscaped() : text;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
                                      : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// mkdir -p. Plain mkdir rather than std::filesystem: the agent's memory is
// mostly the code it touches, and this spares it that part of the library.
void MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

}  // namespace

NotifyAgent::NotifyAgent(bool once, QObject* parent)
    : QObject(parent), once_(once), bus_(QDBusConnection::sessionBus()) {}

NotifyAgent::~NotifyAgent() {
    if (timerFd_ >= 0) {
        ::close(timerFd_);
    }
}

NotifyAgent::FileStamp NotifyAgent::StampOf(const std::string& path) {
    FileStamp s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return s;
    }
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool NotifyAgent::Start() {
    if (!bus_.isConnected()) {
        // The language is needed for the message, so the settings come first.
        ProfileFile profile(ProfileFile::DefaultPath());
        SettingsStore store(profile);
        SayOnStderr(Catalogue(ReadLanguageSetting(store), kTextNotifyNoSessionBus));
        return false;
    }
    const std::string stateFolder = UserFolder(UserFolderKind::State);
    statePath_ = stateFolder.empty() ? std::string() : stateFolder + "/notify-state";
    LoadState();

    // Only the owner of the service may answer for it: QtDBus matches these
    // signals on the unique name that owns org.freedesktop.Notifications.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                 SLOT(OnActivationToken(uint, QString)));
    serverWatcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(serverWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &NotifyAgent::OnServerRegistered);

    if (!once_) {
        // A resume, as logind announces it on the system bus; a system
        // without one simply never sends it.
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected()) {
            system.connect(kLoginService, kLoginPath, kLoginInterface,
                           QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
        }
        timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
        if (timerFd_ >= 0) {
            timerNotifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
            connect(timerNotifier_, &QSocketNotifier::activated, this, &NotifyAgent::OnTimer);
        }
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                &NotifyAgent::OnFolderChanged);
    }

    ReadFiles();
    WatchFolders();
    Evaluate();
    return true;
}

void NotifyAgent::ReadFiles() {
    settingsPath_ = ProfileFile::DefaultPath();
    settingsStamp_ = StampOf(settingsPath_);
    ProfileFile profile(settingsPath_);
    SettingsStore store(profile);
    language_ = ReadLanguageSetting(store);
    const LocalMoment moment = LocalMomentOf(std::time(nullptr));
    const StartSettings start = ReadStartSettings(store, moment.Today, language_);
    reminderSettings_ = ReminderSettingsOf(start.Setup);
    notifyMinute_ =
        ParseNotifyTime(store.ReadDefaulted(language_, kNotifyTime, 32))
            .value_or(*ParseNotifyTime(LoadText(language_, kTextDefaultNotifyTime, 32)));
    laterMinutes_ = LaterMinutes(store.ReadDefaulted(language_, kNotifyLater, 32));

    calendarPath_ = start.Setup.FileName;
    LoadCalendar(moment);
}

void NotifyAgent::LoadCalendar(const LocalMoment& moment) {
    const FileStamp stamp = StampOf(calendarPath_);
    const bool replaced = stamp != calendarStamp_ || calendarPath_ != loadedPath_;
    if (!replaced && document_ && loadedDay_ == moment.Day) {
        return;
    }
    calendarStamp_ = stamp;
    loadedPath_ = calendarPath_;
    if (calendarPath_.empty()) {
        document_.reset();
        return;
    }
    // Only what can come due within a month is kept: a large calendar then
    // costs the agent little memory, and a new day reads the file again.
    ReminderSettings window = reminderSettings_;
    window.LeadDays = static_cast<std::int16_t>(window.LeadDays + kKeptDaysAhead);
    const TodayDate today = moment.Today;
    const KeepEvent keep = [&window, &today](const TTermin& event) {
        return IsDue(event, today, window);
    };
    auto doc = std::make_unique<TTerminDatei>();
    const IoResult loaded = novek::LoadCalendar(*doc, calendarPath_, today, language_, keep);
    if (doc->IsUsable() && loaded.Ok()) {
        if (loaded.Message && replaced) {
            SayOnStderr(TerminalText(loaded.Message->Text));
        }
        document_ = std::move(doc);
        loadedDay_ = moment.Day;
    } else if (replaced && loaded.Message) {
        // The last good calendar stays in effect; the user hears why once.
        SayOnStderr(TerminalText(loaded.Message->Text));
        pendingMessage_ = *loaded.Message;
    }
}

void NotifyAgent::WatchFolders() {
    if (!watcher_) {
        return;
    }
    // Saves rename a new file over the old one, so the folders are watched:
    // a watch on the file itself would stay with the replaced inode.
    QStringList wanted;
    for (const std::string& file : {settingsPath_, calendarPath_}) {
        if (!file.empty()) {
            const QString folder = QFile::decodeName(QByteArray::fromStdString(FolderOf(file)));
            if (!wanted.contains(folder)) {
                wanted << folder;
            }
        }
    }
    const QStringList current = watcher_->directories();
    for (const QString& folder : current) {
        if (!wanted.contains(folder)) {
            watcher_->removePath(folder);
        }
    }
    for (const QString& folder : wanted) {
        if (!current.contains(folder)) {
            watcher_->addPath(folder);
        }
    }
}

void NotifyAgent::OnFolderChanged() {
    // Most changes in these folders are someone else's files or a save's
    // temporary file; only a replaced settings or calendar file counts.
    if (StampOf(settingsPath_) == settingsStamp_ && StampOf(calendarPath_) == calendarStamp_) {
        return;
    }
    ReadFiles();
    WatchFolders();
    Evaluate();
}

bool NotifyAgent::ServerPresent() {
    QDBusConnectionInterface* iface = bus_.interface();
    if (iface == nullptr) {
        return false;
    }
    if (iface->isServiceRegistered(kService)) {
        return true;
    }
    // A server that the bus starts on demand is there as well.
    const QDBusReply<QStringList> activatable = iface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

void NotifyAgent::OnServerRegistered() {
    serverMissingSaid_ = false;
    // A new server numbers its notifications afresh: an id of the old one
    // would name someone else's notification now.
    shown_.clear();
    tokens_.clear();
    Evaluate();
}

void NotifyAgent::Evaluate() {
    const std::time_t now = std::time(nullptr);
    const LocalMoment moment = LocalMomentOf(now);
    state_.Prune(moment.Day);

    if (!ServerPresent()) {
        if (!serverMissingSaid_) {
            SayOnStderr(
                Catalogue(language_, once_ ? kTextNotifyNoServerOnce : kTextNotifyNoServerWaiting));
            serverMissingSaid_ = true;
        }
        if (once_) {
            emit finished(1);
            return;
        }
        ArmTimer(NextWake(now, notifyMinute_, state_));
        return;  // the service watcher wakes us when one appears
    }
    const QDBusMessage caps = bus_.call(QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetCapabilities")));
    bodyMarkup_ = caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty() &&
                  caps.arguments().first().toStringList().contains(QStringLiteral("body-markup"));

    LoadCalendar(moment);
    if (pendingMessage_) {
        SendMessage(*pendingMessage_);
        pendingMessage_.reset();
    }
    // --once sends what is due now; the agent waits for the notification time.
    if (document_ && (once_ || moment.Minute >= notifyMinute_)) {
        // The reminder list is gone before the calls are made: the agent's
        // peak is the sum of what lives at once.
        NotifyRound round =
            PlanRound(BuildReminders(document_->Events, moment.Today, reminderSettings_), moment,
                      now, state_, language_);
        for (Notice& n : round.Events) {
            Send(std::move(n), true);
        }
        if (round.Digest) {
            Send(std::move(*round.Digest), false);
        }
    }
    if (once_) {
        FinishWhenIdle();
        return;
    }
    ArmTimer(NextWake(now, notifyMinute_, state_));
}

QDBusMessage NotifyAgent::NotifyCall(const Notice& notice, bool eventActions) const {
    QStringList actions;
    if (eventActions) {
        actions << QStringLiteral("later") << Q(Catalogue(language_, kTextNotifyLater))
                << QStringLiteral("done") << Q(Catalogue(language_, kTextNotifyDone));
    } else if (notice.Key.empty() && !notice.DigestKeys.empty()) {
        actions << QStringLiteral("default") << Q(Catalogue(language_, kTextNotifyOpenNovek));
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("novek"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Novek") << 0u << QStringLiteral("novek") << Q(notice.Summary)
         << BodyText(notice.Body, bodyMarkup_) << actions << hints << -1;
    return call;
}

void NotifyAgent::Send(Notice notice, bool eventActions) {
    // Until the server has answered, the notice counts as shown, so that an
    // evaluation in between does not send it again; a refusal takes it back.
    std::optional<OccurrenceState> before;
    if (const auto it = state_.Occurrences.find(notice.Key);
        !notice.Key.empty() && it != state_.Occurrences.end()) {
        before = it->second;
    }
    const DayNumber digestDayBefore = state_.DigestDay;
    const DayNumber today = LocalMomentOf(std::time(nullptr)).Day;
    MarkShown(state_, notice, today);
    // One copy of the notice serves the call and its answer.
    const auto shared = std::make_shared<const Notice>(std::move(notice));
    Enqueue([this, shared, eventActions] { return NotifyCall(*shared, eventActions); },
            [this, before, digestDayBefore, shared](QDBusPendingCallWatcher* w) {
                const Notice& notice = *shared;
                QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    SayOnStderr("novek-notify: " + reply.error().message().toStdString());
                    if (!notice.Key.empty()) {
                        if (before) {
                            state_.Occurrences[notice.Key] = *before;
                        } else {
                            state_.Occurrences.erase(notice.Key);
                        }
                    } else if (digestDayBefore != state_.DigestDay) {
                        state_.DigestDay = digestDayBefore;
                        state_.DigestKeys.clear();
                    } else {
                        for (const std::string& key : notice.DigestKeys) {
                            state_.DigestKeys.erase(key);
                        }
                    }
                } else if (!notice.Key.empty() || !notice.DigestKeys.empty()) {
                    shown_[reply.value()] = notice.Key;
                }
                OnReply(w);
            });
}

void NotifyAgent::Enqueue(MakeCall makeCall, ReplyHandler onReply) {
    ++pendingReplies_;
    outbox_.emplace_back(std::move(makeCall), std::move(onReply));
    Pump();
}

void NotifyAgent::Pump() {
    // A few calls at a time, each made only now: a round of a hundred
    // notifications then needs no hundred messages and watchers at once.
    while (inFlight_ < kMaxInFlight && !outbox_.empty()) {
        auto [makeCall, onReply] = std::move(outbox_.front());
        outbox_.pop_front();
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(makeCall()), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, std::move(onReply));
        ++inFlight_;
    }
}

void NotifyAgent::SendMessage(const UserMessage& message) {
    Notice n;
    n.Summary = message.Caption;
    n.Body = TerminalText(message.Text);
    // No key and no digest: it is neither recorded nor answered.
    Enqueue([this, n] { return NotifyCall(n, false); },
            [this](QDBusPendingCallWatcher* w) { OnReply(w); });
}

void NotifyAgent::OnReply(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    --pendingReplies_;
    --inFlight_;
    Pump();
    if (pendingReplies_ == 0) {
        SaveState();
        if (once_) {
            emit finished(0);
        }
    }
}

void NotifyAgent::FinishWhenIdle() {
    if (pendingReplies_ == 0) {
        SaveState();
        emit finished(0);
    }
}

void NotifyAgent::OnActionInvoked(uint id, const QString& action) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) {
        return;  // not ours, or from before a restart
    }
    const std::string key = it->second;
    if (key.empty()) {
        if (action == QLatin1String("default")) {
            StartNovek(tokens_.count(id) ? tokens_[id] : QString());
        }
        return;
    }
    if (action == QLatin1String("done")) {
        MarkDone(state_, key);
    } else if (action == QLatin1String("later")) {
        MarkLater(state_, key, std::time(nullptr) + static_cast<std::time_t>(laterMinutes_) * 60);
    } else {
        return;
    }
    SaveState();
    if (!once_) {
        ArmTimer(NextWake(std::time(nullptr), notifyMinute_, state_));
    }
}

void NotifyAgent::OnNotificationClosed(uint id, uint) {
    // Closed without an answer: it was seen, as recorded when it was shown.
    shown_.erase(id);
    tokens_.erase(id);
}

void NotifyAgent::OnActivationToken(uint id, const QString& token) {
    if (shown_.count(id) != 0) {
        tokens_[id] = token;
    }
}

void NotifyAgent::OnPrepareForSleep(bool sleeping) {
    if (!sleeping) {
        Evaluate();
    }
}

void NotifyAgent::StartNovek(const QString& token) {
    // The novek beside this program, else the one on the PATH; a running
    // novek takes the start as a request to come to the front.
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/novek");
    if (!QFileInfo(program).isExecutable()) {
        program = QStandardPaths::findExecutable(QStringLiteral("novek"));
    }
    if (program.isEmpty()) {
        SayOnStderr("novek-notify: novek is not installed");
        return;
    }
    QProcess process;
    process.setProgram(program);
    if (!token.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), token);
        process.setProcessEnvironment(env);
    }
    process.startDetached();
}

void NotifyAgent::ArmTimer(std::time_t at) {
    if (timerFd_ < 0) {
        return;
    }
    // An absolute wall-clock time: it fires at the notification time however
    // long the machine slept, and a clock that is set cancels it.
    itimerspec deadline{};
    deadline.it_value.tv_sec = at;
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &deadline, nullptr);
}

void NotifyAgent::OnTimer() {
    std::uint64_t expirations = 0;
    // ECANCELED: the clock was set. Either way, look again.
    [[maybe_unused]] const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
    Evaluate();
}

void NotifyAgent::LoadState() {
    if (statePath_.empty()) {
        return;
    }
    std::string bytes;
    if (ReadWholeFile(statePath_, kMaxStateBytes, bytes).Ok()) {
        state_ = NotifyState::Parse(bytes);
    }
}

void NotifyAgent::SaveState() {
    if (statePath_.empty()) {
        return;
    }
    state_.Prune(LocalMomentOf(std::time(nullptr)).Day);
    MakeFolders(FolderOf(statePath_));  // a folder that cannot be made fails the write below
    const IoResult written = WriteFileAtomically(statePath_, state_.Serialize());
    if (!written.Ok()) {
        SayOnStderr("novek-notify: cannot write " + statePath_);
    }
}

}  // namespace novek
