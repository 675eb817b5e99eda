#pragma once
// One running main program per user: a lock file that the kernel frees with the
// process, and a local socket named after the main window's class, on which the
// running program hears a second start asking for its window.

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

    // Takes the lock; false when another process holds it. Without a private folder
    // for the lock, or where the lock cannot be made or taken, the program runs unguarded
    // and says so on stderr.
    bool Acquire();

    // In the instance that holds the lock: calls OnShow for each request of a later start.
    void Listen(std::function<void()> OnShow);
    // No more requests are heard; the lock is still held. A later start then finds
    // nobody to ask and ends.
    void StopListening();

    // In a later start: asks the running instance to show its window. False when no
    // running instance listens (it is still starting, say).
    bool AskRunningToShow() const;

    QString SocketPath() const;

private:
    QString FWindowClass;
    QString FFolder;  // where the lock file is, and the socket beside it
    int FLockFile = -1;
    std::unique_ptr<QLocalServer> FServer;
};

} // namespace peltaro
