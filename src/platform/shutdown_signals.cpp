#include "shutdown_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

namespace novek {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, so it lives outside the object.
volatile sig_atomic_t gWriteFd = -1;
int gReadFd = -1;
std::array<struct sigaction, kSignals.size()> gPrevious{};
std::array<bool, kSignals.size()> gInstalled{};

extern "C" void OnShutdownSignal(int signalNumber) {
    // Only async-signal-safe calls here; the event loop does the rest.
    const int savedErrno = errno;
    const int fd = gWriteFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending shutdown, so a lost byte is fine.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT(gWriteFd < 0);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signals keep their default action.
        return;
    }
    gReadFd = fds[0];
    gWriteFd = fds[1];

    notifier_ = new QSocketNotifier(gReadFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::OnReadable);

    struct sigaction action {};
    action.sa_handler = OnShutdownSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals) {
        sigaddset(&action.sa_mask, sig);
    }
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        gInstalled[i] = false;
        if (::sigaction(kSignals[i], nullptr, &gPrevious[i]) != 0) {
            continue;
        }
        // A signal that was ignored when we started (nohup, a background job
        // of a script) stays ignored: whoever started us asked for that.
        if (gPrevious[i].sa_handler == SIG_IGN) {
            continue;
        }
        gInstalled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

ShutdownSignals::~ShutdownSignals() {
    if (gWriteFd < 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (gInstalled[i]) {
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    }
    delete notifier_;
    notifier_ = nullptr;
    const int writeFd = gWriteFd;
    gWriteFd = -1;
    ::close(writeFd);
    ::close(gReadFd);
    gReadFd = -1;
}

void ShutdownSignals::OnReadable() {
    unsigned char buffer[64];
    int first = 0;
    ssize_t n = 0;
    while ((n = ::read(gReadFd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0 && first == 0) {
            first = buffer[0];
        }
    }
    // Later signals are drained and dropped: the shutdown already under way
    // must be allowed to finish its save.
    if (first != 0 && !emitted_) {
        emitted_ = true;
        emit shutdownRequested(first);
    }
}

}  // namespace novek
