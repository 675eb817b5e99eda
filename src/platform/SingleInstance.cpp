#include "SingleInstance.h"

#include "RuntimeDirectory.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace peltaro {

namespace {

constexpr char ShowRequest = 'S';

QString Folder()
{
    return QString::fromStdString(UserRuntimeDirectory(true));
}

// Running unguarded is allowed, but never silently: two instances fire every alarm twice.
void SayUnguarded(const char *Why)
{
    std::fprintf(stderr, "peltaro: %s; running without the single-instance guard\n", Why);
}

} // namespace

TSingleInstance::TSingleInstance(const QString &WindowClass) : FWindowClass(WindowClass) {}

TSingleInstance::~TSingleInstance()
{
    FServer.reset();
    if (FLockFile >= 0)
        ::close(FLockFile);
}

QString TSingleInstance::SocketPath() const
{
    const QString Dir = Folder();
    return Dir.isEmpty() ? QString() : Dir + QLatin1Char('/') + FWindowClass;
}

bool TSingleInstance::Acquire()
{
    const QString Dir = Folder();
    if (Dir.isEmpty()) {
        SayUnguarded("no private runtime folder");
        return true;
    }
    const QByteArray Path = (Dir + QLatin1Char('/') + FWindowClass + QStringLiteral(".lock")).toLocal8Bit();
    FLockFile = ::open(Path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FLockFile < 0) {
        SayUnguarded(std::strerror(errno));
        return true;
    }
    if (::flock(FLockFile, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(FLockFile);
    FLockFile = -1;
    return false;
}

void TSingleInstance::Listen(std::function<void()> OnShow)
{
    const QString Path = SocketPath();
    if (Path.isEmpty())
        return;
    // A killed instance leaves its socket file behind; holding the lock, we own the name.
    QLocalServer::removeServer(Path);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this, OnShow] {
        while (QLocalSocket *Client = FServer->nextPendingConnection()) {
            QObject::connect(Client, &QLocalSocket::disconnected, Client, &QObject::deleteLater);
            // A later start asks at once; one that says nothing would hold a descriptor for ever.
            QTimer::singleShot(IdleLimitMs, Client, [Client] {
                Client->abort();
                Client->deleteLater();
            });
            QObject::connect(Client, &QLocalSocket::readyRead, Client, [Client, OnShow] {
                const QByteArray Request = Client->readAll();
                if (Request.contains(ShowRequest))
                    OnShow();
                Client->disconnectFromServer();
            });
        }
    });
    FServer->listen(Path);
}

void TSingleInstance::StopListening() { FServer.reset(); }

bool TSingleInstance::AskRunningToShow() const
{
    const QString Path = SocketPath();
    if (Path.isEmpty())
        return false;
    QLocalSocket Socket;
    Socket.connectToServer(Path);
    if (!Socket.waitForConnected(2000))
        return false;
    Socket.write(&ShowRequest, 1);
    const bool Sent = Socket.waitForBytesWritten(2000);
    Socket.waitForDisconnected(2000);
    return Sent;
}

} // namespace peltaro
