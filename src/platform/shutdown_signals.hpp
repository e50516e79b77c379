// SIGTERM, SIGINT and SIGHUP end the program the normal way: the handler only
// wakes the event loop, which then runs the ordinary shutdown once.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace novek {

class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; only one object may exist at a time.
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

signals:
    // Emitted once, for the first of the signals; later ones are swallowed so
    // that they cannot cut the shutdown short.
    void shutdownRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool emitted_ = false;
};

}  // namespace novek
