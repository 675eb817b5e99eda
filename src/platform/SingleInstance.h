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

    // Takes the lock; false when another process holds it. Without a private folder
    // for the lock the program runs unguarded, as it would if the lock could not be made.
    bool Acquire();

    // In the instance that holds the lock: calls OnShow for each request of a later start.
    void Listen(std::function<void()> OnShow);

    // In a later start: asks the running instance to show its window. False when no
    // running instance listens (it is still starting, say).
    bool AskRunningToShow() const;

    QString SocketPath() const;

private:
    QString FWindowClass;
    int FLockFile = -1;
    std::unique_ptr<QLocalServer> FServer;
};

} // namespace peltaro
