#include "SingleInstance.h"

#include "RuntimeDirectory.h"

#include <QFile>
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

// The lock file in Folder, or -1 with errno set.
int OpenLockFile(const QString &Folder, const QString &WindowClass)
{
    const QByteArray Path = QFile::encodeName(Folder + QLatin1Char('/') + WindowClass + QStringLiteral(".lock"));
    return ::open(Path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    return FFolder.isEmpty() ? QString() : FFolder + QLatin1Char('/') + FWindowClass;
}

bool TSingleInstance::Acquire()
{
    FFolder = QString::fromStdString(UserRuntimeDirectory(true));
    if (FFolder.isEmpty()) {
        SayUnguarded("no private runtime folder");
        return true;
    }
    FLockFile = OpenLockFile(FFolder, FWindowClass);
    if (FLockFile < 0) {
        // A runtime folder that cannot hold the file (full, or read-only): the cache folder's
        // private one, which every start tries in the same order and so agrees on.
        const int Error = errno;
        const QString Fallback = QString::fromStdString(FallbackRuntimeDirectory(true));
        if (!Fallback.isEmpty() && Fallback != FFolder)
            FLockFile = OpenLockFile(Fallback, FWindowClass);
        if (FLockFile < 0) {
            SayUnguarded(std::strerror(Error));
            return true;
        }
        FFolder = Fallback;
    }
    if (::flock(FLockFile, LOCK_EX | LOCK_NB) == 0)
        return true;
    const int Error = errno;
    ::close(FLockFile);
    FLockFile = -1;
    if (Error == EWOULDBLOCK)
        return false;
    // A file system that refuses locks (an NFS home without its lock daemon) tells nothing
    // about another instance.
    SayUnguarded(std::strerror(Error));
    return true;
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
