#pragma once
// The receiving end of PostToMessagePort: makes a message window of this process
// reachable from one other process, the one it is told to expect. Each accepted
// datagram is posted to the window on the main thread, in the order it was sent.
//
// Use: open the port before starting the sender, then call ExpectSender with the
// child's process id before the event loop runs again. Nothing is read before that,
// so whatever the child sends meanwhile waits in the socket and is not lost.

#include "WinTypes.h"

#include <sys/types.h>

#include <memory>
#include <string>

class QSocketNotifier;

namespace peltaro {

class TMessagePort {
public:
    // Main thread only. Opens the port of Wnd; Open() tells whether that worked.
    explicit TMessagePort(HWND Wnd);
    ~TMessagePort();
    TMessagePort(const TMessagePort &) = delete;
    TMessagePort &operator=(const TMessagePort &) = delete;

    bool Open() const { return FSocket >= 0; }
    const std::string &Path() const { return FPath; }
    // Where the port is: what the sender is to be told in PORT_FOLDER_VARIABLE.
    std::string Folder() const { return FPath.substr(0, FPath.rfind('/')); }

    // Accepts messages sent by process Pid from now on (queued ones included) and
    // drops those of every other process, as judged by the kernel's credentials.
    void ExpectSender(pid_t Pid);

    // Posts every accepted message waiting now, in order. The event loop does this as
    // messages arrive; a caller that learns the sender has ended does it to hear the
    // sender's last words before acting on its end.
    void ReadPending();

private:
    HWND FWindow;
    int FSocket = -1;
    pid_t FSender = 0;
    std::string FPath;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace peltaro
