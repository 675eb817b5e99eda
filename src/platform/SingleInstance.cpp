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
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace peltaro {

namespace {

constexpr char ShowRequest = 'S';

// What trying the lock file of a folder found.
struct TLockTry {
    enum { Taken, Held, NotHad } State;
    int Fd = -1;     // when taken
    int Error = 0;   // when not had: the file cannot be made or opened, or refuses locks
};

// Takes the lock of Folder without waiting; Create makes the file where there is none.
TLockTry TryLock(const QString &Folder, const QString &WindowClass, bool Create)
{
    const QByteArray Path = QFile::encodeName(Folder + QLatin1Char('/') + WindowClass + QStringLiteral(".lock"));
    const int Fd = ::open(Path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (Create ? O_CREAT : 0), 0600);
    if (Fd < 0)
        return {TLockTry::NotHad, -1, errno};
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
        return {TLockTry::Taken, Fd, 0};
    const int Error = errno;
    ::close(Fd);
    // A file system that refuses locks (an NFS home without its lock daemon) tells nothing
    // about another instance.
    return {Error == EWOULDBLOCK ? TLockTry::Held : TLockTry::NotHad, -1, Error};
}

// Running unguarded is allowed, but never silently: two instances fire every alarm twice.
void SayUnguarded(const char *Why)
{
    std::fprintf(stderr, "peltaro: %s; running without the single-instance guard\n", Why);
}

void SayNoSocket(const QString &Why)
{
    std::fprintf(stderr, "peltaro: %s; a later start cannot bring this window forward\n", Why.toLocal8Bit().constData());
}

} // namespace

TSingleInstance::TSingleInstance(const QString &WindowClass) : FWindowClass(WindowClass) {}

TSingleInstance::~TSingleInstance()
{
    CloseServer();
    if (FLockFile >= 0)
        ::close(FLockFile);
}

QString TSingleInstance::SocketPath() const
{
    return FFolder.isEmpty() ? QString() : FFolder + QLatin1Char('/') + FWindowClass;
}

bool TSingleInstance::Acquire()
{
    // The cache folder's is made only when it is tried.
    const QString First = QString::fromStdString(UserRuntimeDirectory(true));
    if (First.isEmpty()) {
        SayUnguarded("no private runtime folder");
        return true;
    }
    const auto FolderAt = [&First](int I) {
        if (I == 0)
            return First;
        const QString Fallback = QString::fromStdString(FallbackRuntimeDirectory(true));
        return Fallback == First ? QString() : Fallback;
    };

    int LockError = 0;
    QString SocketError;
    QString Lockable;  // the first folder whose lock was had, though no socket could be made there
    for (int I = 0; I < 2; ++I) {
        const QString Folder = FolderAt(I);
        if (Folder.isEmpty())
            break;
        const TLockTry Lock = TryLock(Folder, FWindowClass, true);
        if (Lock.State == TLockTry::Held) {
            FFolder = Folder;
            return false;
        }
        if (Lock.State == TLockTry::NotHad) {
            // A runtime folder that cannot hold the file (full, or read-only), or that refuses locks.
            LockError = LockError ? LockError : Lock.Error;
            continue;
        }
        if (MakeServer(Folder, SocketError)) {
            FFolder = Folder;
            FLockFile = Lock.Fd;
            return !HeldInLaterFolder(Folder);
        }
        // A full runtime folder that still holds the lock file of an earlier run takes the
        // lock but no socket: the lock is let go, or a later start would ask a socket that
        // is not there.
        ::close(Lock.Fd);
        if (Lockable.isEmpty())
            Lockable = Folder;
    }

    if (!Lockable.isEmpty()) {
        // No socket anywhere: one instance still, though a later start cannot show this one.
        const TLockTry Lock = TryLock(Lockable, FWindowClass, true);
        FFolder = Lockable;
        if (Lock.State == TLockTry::Held)
            return false;
        if (Lock.State == TLockTry::Taken) {
            FLockFile = Lock.Fd;
            SayNoSocket(SocketError);
            return !HeldInLaterFolder(Lockable);
        }
        LockError = Lock.Error;
    }

    // No lock anywhere: the socket goes where it can be made, for the converter's port beside it.
    for (int I = 0; I < 2 && !FServer; ++I) {
        const QString Folder = FolderAt(I);
        if (!Folder.isEmpty() && MakeServer(Folder, SocketError))
            FFolder = Folder;
    }
    if (!FServer) {
        FFolder = First;
        SayNoSocket(SocketError);
    }
    SayUnguarded(std::strerror(LockError));
    return true;
}

bool TSingleInstance::MakeServer(const QString &Folder, QString &Error)
{
    // Made here rather than by QLocalServer, whose error for a full or read-only folder is
    // "Unknown error"; the folder is private, so the socket needs no mode of its own.
    const QByteArray Path = QFile::encodeName(Folder + QLatin1Char('/') + FWindowClass);
    const auto Fail = [&](int Fd, int Number) {
        if (Error.isEmpty())
            Error = QStringLiteral("no socket can be made in %1: %2")
                        .arg(Folder, QString::fromLocal8Bit(std::strerror(Number)));
        if (Fd >= 0)
            ::close(Fd);
        return false;
    };
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(Path.size()) >= sizeof(Address.sun_path))
        return Fail(-1, ENAMETOOLONG);
    std::memcpy(Address.sun_path, Path.constData(), static_cast<std::size_t>(Path.size()));
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return Fail(-1, errno);
    // A killed instance leaves its socket file behind; holding the lock, we own the name.
    ::unlink(Path.constData());
    if (::bind(Fd, reinterpret_cast<const sockaddr *>(&Address), sizeof(Address)) != 0)
        return Fail(Fd, errno);
    auto Server = std::make_unique<QLocalServer>();
    if (::listen(Fd, SOMAXCONN) != 0 || !Server->listen(Fd)) {
        const int Number = errno;
        ::unlink(Path.constData());
        return Fail(Fd, Number);
    }
    // Requests that come before Listen wait for it, in the server or in the socket's queue.
    QObject::connect(Server.get(), &QLocalServer::newConnection, Server.get(), [this] { Accept(); });
    FServer = std::move(Server);
    return true;
}

void TSingleInstance::CloseServer()
{
    if (!FServer)
        return;
    FServer.reset();
    ::unlink(QFile::encodeName(SocketPath()).constData());
}

bool TSingleInstance::HeldInLaterFolder(const QString &Settled)
{
    // An instance that started while the runtime folder could hold no socket sits in the
    // cache folder's, which this start would otherwise never look at.
    const QString Fallback = QString::fromStdString(FallbackRuntimeDirectory(false));
    if (Fallback.isEmpty() || Fallback == Settled)
        return false;
    const TLockTry Lock = TryLock(Fallback, FWindowClass, false);
    if (Lock.State == TLockTry::Taken)
        ::close(Lock.Fd);
    if (Lock.State != TLockTry::Held)
        return false;
    CloseServer();
    if (FLockFile >= 0)
        ::close(FLockFile);
    FLockFile = -1;
    FFolder = Fallback;
    return true;
}

void TSingleInstance::Listen(std::function<void()> OnShow)
{
    FOnShow = std::move(OnShow);
    Accept();
}

void TSingleInstance::Accept()
{
    if (!FServer || !FOnShow)
        return;
    while (QLocalSocket *Client = FServer->nextPendingConnection()) {
        QObject::connect(Client, &QLocalSocket::disconnected, Client, &QObject::deleteLater);
        // A later start asks at once; one that says nothing would hold a descriptor for ever.
        QTimer::singleShot(IdleLimitMs, Client, [Client] {
            Client->abort();
            Client->deleteLater();
        });
        const auto Read = [this, Client] {
            const QByteArray Request = Client->readAll();
            if (Request.contains(ShowRequest) && FOnShow)
                FOnShow();
            Client->disconnectFromServer();
        };
        QObject::connect(Client, &QLocalSocket::readyRead, Client, Read);
        // What came before Listen was read into the client already.
        if (Client->bytesAvailable() > 0)
            QTimer::singleShot(0, Client, Read);
    }
}

void TSingleInstance::StopListening() { CloseServer(); }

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
