// The least a Qt Core + Qt D-Bus program does: connect to the session bus
// and wait. bench/notify_cost.sh measures novek-notify beside it; with
// --once it ends as soon as it is connected.
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        return 0;
    }
    return app.exec();
}
