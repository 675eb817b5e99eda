#include "DisplayGone.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <atomic>
#include <cstdlib>

#include <pthread.h>
#include <xcb/xcb.h>

namespace peltaro {

namespace {

// Read and written on the main thread only; the checks on other threads stop at the
// thread test before they read anything else.
pthread_t MainThread;
std::atomic<bool> Armed = false;
std::function<void()> *Action = nullptr;
xcb_connection_t *Connection = nullptr;
QtMessageHandler PreviousHandler = nullptr;
bool Acted = false;

void ActIfGone()
{
    if (!Armed.load() || !pthread_equal(pthread_self(), MainThread))
        return;
    // An error of the connection is final: every later request fails, and the plugin
    // ends the process at its next look.
    if (Acted || !Connection || xcb_connection_has_error(Connection) == 0)
        return;
    Acted = true;
    (*Action)();
}

// The plugin reports the broken connection before it exits; a message that Qt logs
// while the connection works costs one look at a flag.
void OnMessage(QtMsgType Type, const QMessageLogContext &Context, const QString &Text)
{
    if (PreviousHandler)
        PreviousHandler(Type, Context, Text);
    ActIfGone();
}

// When the report was not logged (a logging rule can switch it off). The program's
// objects are still there (exit does not unwind), but some of Qt's global objects made
// after this was registered may be gone already: the report is the place to act.
void AtExit() { ActIfGone(); }

} // namespace

TOnDisplayGone::TOnDisplayGone(std::function<void()> AAction) : FAction(std::move(AAction))
{
    auto *X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!X11 || !X11->connection())
        return;
    static const bool Registered = std::atexit(&AtExit) == 0;
    (void)Registered;
    MainThread = pthread_self();
    Connection = X11->connection();
    Action = &FAction;
    Acted = false;
    PreviousHandler = qInstallMessageHandler(&OnMessage);
    Armed.store(true);
}

TOnDisplayGone::~TOnDisplayGone() { Stop(); }

void TOnDisplayGone::Stop()
{
    if (Action != &FAction)
        return;
    Armed.store(false);
    qInstallMessageHandler(PreviousHandler);
    Action = nullptr;
    Connection = nullptr;
}

} // namespace peltaro
