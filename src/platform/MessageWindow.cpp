#include "MessageWindow.h"

#include "HandleRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <memory>

namespace peltaro {

namespace {

const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
public:
    PostedMessage(HWND Wnd, const TMessage &Message) : QEvent(PostedMessageType), Wnd(Wnd), Message(Message) {}
    HWND Wnd;
    TMessage Message;
};

THandleRegistry<HWND, TWndMethod> &Windows()
{
    static THandleRegistry<HWND, TWndMethod> Instance;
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
        const std::shared_ptr<TWndMethod> Method = Windows().Find(Posted->Wnd);
        if (!Method)
            return;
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
    return Windows().Add(std::make_shared<TWndMethod>(std::move(Method)));
}

void DeallocateHWnd(HWND Wnd)
{
    Windows().Remove(Wnd);
}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Dispatcher *D = TheDispatcher.load();
    // A window released after this check gets the message dropped at delivery.
    if (!D || Wnd == 0 || !Windows().Contains(Wnd))
        return false;
    QCoreApplication::postEvent(D, new PostedMessage(Wnd, TMessage{Msg, wParam, lParam, 0}));
    return true;
}

} // namespace peltaro
