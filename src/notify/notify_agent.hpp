// novek-notify's agent: reads the settings and the calendar as novek does,
// shows the day's reminders through org.freedesktop.Notifications, and looks
// again at the notification time, after a resume, after the clock was set and
// after the calendar or the settings file was replaced. It sleeps otherwise:
// one timer to the next due moment, no polling.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/termin_datei.hpp"
#include "notify/notify_plan.hpp"
#include "os/io_result.hpp"

class QFileSystemWatcher;
class QSocketNotifier;
class QDBusServiceWatcher;
class QDBusPendingCallWatcher;

namespace novek {

class NotifyAgent : public QObject {
    Q_OBJECT

public:
    // `once`: send what is due now, then end (see finished()).
    explicit NotifyAgent(bool once, QObject* parent = nullptr);
    ~NotifyAgent() override;

    // Connects to the buses and reads the files. False when there is no
    // session bus (the message is on standard error).
    bool Start();

signals:
    // --once: everything sent has been taken by the server, or there is none.
    void finished(int exitCode);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);
    void OnActivationToken(uint id, const QString& token);
    void OnPrepareForSleep(bool sleeping);

private:
    struct FileStamp {
        bool Exists = false;
        dev_t Dev = 0;
        ino_t Ino = 0;
        off_t Size = 0;
        std::int64_t MtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);

    // Reads the settings and, when it was replaced, the calendar.
    void ReadFiles();
    // Reads the calendar when it was replaced or the day has changed since.
    void LoadCalendar(const LocalMoment& moment);
    void WatchFolders();
    void OnFolderChanged();
    bool ServerPresent();
    void OnServerRegistered();
    // Sends what is due, then sets the timer to the next due moment.
    void Evaluate();
    void Send(Notice notice, bool eventActions);
    void SendMessage(const UserMessage& message);
    // The Notify call of a notice, made when it is put on the bus: Later and
    // Done for an event's, Open for a digest that lists something.
    QDBusMessage NotifyCall(const Notice& notice, bool eventActions) const;
    using MakeCall = std::function<QDBusMessage()>;
    using ReplyHandler = std::function<void(QDBusPendingCallWatcher*)>;
    void Enqueue(MakeCall makeCall, ReplyHandler onReply);
    void Pump();
    void OnReply(QDBusPendingCallWatcher* call);
    void ArmTimer(std::time_t at);
    void OnTimer();
    void LoadState();
    void SaveState();
    void StartNovek(const QString& token);
    void FinishWhenIdle();

    bool once_;
    QDBusConnection bus_;
    QDBusServiceWatcher* serverWatcher_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    int timerFd_ = -1;
    QSocketNotifier* timerNotifier_ = nullptr;
    bool serverMissingSaid_ = false;
    bool bodyMarkup_ = false;

    // Settings in effect.
    std::int16_t language_ = 0;
    std::string settingsPath_;
    std::string calendarPath_;
    ReminderSettings reminderSettings_;
    int notifyMinute_ = 8 * 60;
    int laterMinutes_ = 60;

    // The last calendar that could be read; the files as they were read.
    std::unique_ptr<TTerminDatei> document_;
    FileStamp settingsStamp_;
    FileStamp calendarStamp_;
    std::string loadedPath_;
    DayNumber loadedDay_ = 0;
    std::optional<UserMessage> pendingMessage_;

    std::string statePath_;
    NotifyState state_;

    // Notifications on the server: id -> occurrence key (empty: the digest).
    std::map<uint, std::string> shown_;
    std::map<uint, QString> tokens_;
    int pendingReplies_ = 0;  // queued or on their way
    int inFlight_ = 0;
    // Calls still to be made: only those in flight exist as messages.
    std::deque<std::pair<MakeCall, ReplyHandler>> outbox_;
};

}  // namespace novek
