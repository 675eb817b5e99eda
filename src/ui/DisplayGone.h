#pragma once
// The connection to the X server ending under the running program: a log-out may end the
// server before any signal reaches the program. Qt's xcb plugin then reports "The X11
// connection broke" and ends the process with exit(1) from inside its event processing,
// so that nothing the program would save at its end is saved.

#include <functional>

namespace peltaro {

// While one is armed, Action runs once, on the main thread, when the connection to the
// X server is found broken: at the plugin's report of it, when all the program's objects
// are still there (it runs inside the event processing, so it must not touch a window,
// run a loop or return to the event processing: it ends the process with _exit); should
// no report come, at the plugin's exit. On any other platform (offscreen, say) it never
// runs. Only one may be armed at a time.
class TOnDisplayGone {
public:
    explicit TOnDisplayGone(std::function<void()> Action);
    ~TOnDisplayGone();
    TOnDisplayGone(const TOnDisplayGone &) = delete;
    TOnDisplayGone &operator=(const TOnDisplayGone &) = delete;

    // From here on the display's end is left to the plugin again (the program is already
    // ending its own way).
    void Stop();

private:
    std::function<void()> FAction;
};

} // namespace peltaro
