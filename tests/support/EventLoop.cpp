#include "EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

bool RunEventsUntil(const std::function<bool()> &Done, int TimeoutMs)
{
    QElapsedTimer Timer;
    Timer.start();
    while (!Done() && Timer.elapsed() < TimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Done();
}

void DeliverQueued()
{
    // A socket's data becomes an event first and a posted message second, and a message
    // handler may post another: a few rounds take each to its window.
    for (int I = 0; I < 5; ++I) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}
