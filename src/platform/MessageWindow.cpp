#include "MessageWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace peltaro {

namespace {

const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
public:
    PostedMessage(HWND Wnd, const TMessage &Message) : QEvent(PostedMessageType), Wnd(Wnd), Message(Message) {}
    HWND Wnd;
    TMessage Message;
};

struct Registry {
    std::mutex Mutex;
    std::unordered_map<HWND, std::shared_ptr<TWndMethod>> Windows;
    HWND LastHandle = 0;
};

Registry &Windows()
{
    static Registry Instance;
    return Instance;
}

// Receives every posted message on the main thread and hands it to its window,
// if that window still exists at the moment of delivery.
class Dispatcher final : public QObject {
public:
    void customEvent(QEvent *Event) override
    {
        if (Event->type() != PostedMessageType)
            return;
        auto *Posted = static_cast<PostedMessage *>(Event);
        std::shared_ptr<TWndMethod> Method;
        {
            Registry &R = Windows();
            std::lock_guard Lock(R.Mutex);
            auto It = R.Windows.find(Posted->Wnd);
            if (It == R.Windows.end())
                return;
            Method = It->second;
        }
        TMessage Message = Posted->Message;
        (*Method)(Message);
    }
};

std::atomic<Dispatcher *> TheDispatcher{nullptr};

Dispatcher *EnsureDispatcher()
{
    Dispatcher *D = TheDispatcher.load();
    if (!D) {
        D = new Dispatcher;  // lives for the whole run
        if (auto *App = QCoreApplication::instance())
            D->moveToThread(App->thread());
        TheDispatcher.store(D);
    }
    return D;
}

} // namespace

HWND AllocateHWnd(TWndMethod Method)
{
    EnsureDispatcher();
    Registry &R = Windows();
    std::lock_guard Lock(R.Mutex);
    do
        ++R.LastHandle;
    while (R.LastHandle == 0 || R.Windows.count(R.LastHandle));
    R.Windows.emplace(R.LastHandle, std::make_shared<TWndMethod>(std::move(Method)));
    return R.LastHandle;
}

void DeallocateHWnd(HWND Wnd)
{
    std::shared_ptr<TWndMethod> Released;  // destroyed outside the lock
    Registry &R = Windows();
    std::lock_guard Lock(R.Mutex);
    auto It = R.Windows.find(Wnd);
    if (It != R.Windows.end()) {
        Released = std::move(It->second);
        R.Windows.erase(It);
    }
}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Registry &R = Windows();
    std::lock_guard Lock(R.Mutex);
    Dispatcher *D = TheDispatcher.load();
    if (!D || Wnd == 0 || !R.Windows.count(Wnd))
        return false;
    QCoreApplication::postEvent(D, new PostedMessage(Wnd, TMessage{Msg, wParam, lParam, 0}));
    return true;
}

} // namespace peltaro
