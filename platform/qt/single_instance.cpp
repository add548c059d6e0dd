#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <iostream>

#include "platform/files.h"

namespace platform {
namespace {

// What a later start says, and what the first copy answers once its
// windows are in front.
constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
// A first copy still starting up may hold the lock before it listens.
constexpr int kAnswerWaitMs = 10000;

// Brings the program's shown windows to the front, a modal dialog last so
// that it stays above the window it belongs to.
void RaiseWindows() {
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget == modal) continue;
        if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->raise();
        widget->activateWindow();
    }
    if (modal) {
        modal->raise();
        modal->activateWindow();
    }
}

// True once the running copy has answered that its windows are in front.
bool AskToRaise(const QString& socketPath) {
    QDeadlineTimer deadline(kAnswerWaitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(1000)) {
            socket.write(kRequest);
            socket.waitForBytesWritten(1000);
            QByteArray reply;
            while (!reply.contains('\n') && !deadline.hasExpired() && socket.waitForReadyRead(500))
                reply += socket.readAll();
            if (reply == kAnswer) return true;
        }
        QThread::msleep(100);
    }
    return false;
}

}  // namespace

struct SingleInstance::Listener {
    QLocalServer server;

    explicit Listener(const QString& path) {
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] { Accept(); });
        // The lock is ours, so a socket file left there is a dead copy's.
        QLocalServer::removeServer(path);
        server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server.listen(path))
            std::cerr << "cannot answer later starts at " << path.toStdString() << ": "
                      << server.errorString().toStdString() << "\n";
    }

    void Accept() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine()) {
                    // A line longer than a request is no request.
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                if (socket->readLine() != kRequest) {
                    socket->abort();
                    return;
                }
                RaiseWindows();
                socket->write(kAnswer);
                socket->disconnectFromServer();
            });
        }
    }
};

SingleInstance::SingleInstance(const std::string& name) {
    const auto folder = RuntimeDirectory();
    if (folder.empty()) return;  // nowhere to meet: every start runs
    const auto socketPath = folder / (name + ".instance");
    const auto lockPath = folder / (name + ".instance.lock");
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) return;
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        listener_ = std::make_unique<Listener>(QString::fromStdString(socketPath.string()));
        return;
    }
    ::close(lock_);
    lock_ = -1;
    role_ = AskToRaise(QString::fromStdString(socketPath.string())) ? Role::Handed : Role::Unanswered;
    if (role_ == Role::Unanswered) std::cerr << name << ": another copy is running but does not answer\n";
}

SingleInstance::~SingleInstance() {
    listener_.reset();
    if (lock_ >= 0) ::close(lock_);
}

}  // namespace platform
