#pragma once
// One running main program per user: a lock file that the kernel frees with the
// process, and a local socket named after the main window's class beside it, on which
// the running program hears a second start asking for its window.

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace peltaro {

class TSingleInstance {
public:
    explicit TSingleInstance(const QString &WindowClass);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // A connection that has asked nothing within this time is dropped.
    static constexpr int IdleLimitMs = 3000;

    // Settles on the first folder (the runtime folder, then the cache folder's private one)
    // in which it can both hold the lock and make the socket, and holds both there; false
    // when another process holds the lock there. A lock is never kept where no socket can
    // be made, so a later start that finds it held always finds the socket beside it; and
    // one held in the cache folder (by an instance that started while the runtime folder
    // was full) keeps a start out too. Where no socket can be made, the lock is held in the
    // first folder that takes it, and stderr says that a later start cannot show the window.
    // Without a private folder, or where no lock can be made or taken, the program runs
    // unguarded and says so on stderr.
    bool Acquire();

    // In the instance that holds the lock: calls OnShow for each request of a later start,
    // also for those that came between Acquire and now.
    void Listen(std::function<void()> OnShow);
    // No more requests are heard; the lock is still held. A later start then finds
    // nobody to ask and ends.
    void StopListening();

    // In a later start: asks the running instance to show its window. False when no
    // running instance listens (it is shutting down, say).
    bool AskRunningToShow() const;

    // The folder settled on (in a later start: the one where the lock was found held);
    // empty without a private folder.
    QString Folder() const { return FFolder; }
    QString SocketPath() const;

private:
    bool MakeServer(const QString &Folder, QString &Error);
    void CloseServer();
    bool HeldInLaterFolder(const QString &Settled);
    void Accept();

    QString FWindowClass;
    QString FFolder;  // where the lock file is, and the socket beside it
    int FLockFile = -1;
    std::unique_ptr<QLocalServer> FServer;
    std::function<void()> FOnShow;
};

} // namespace peltaro
