#pragma once
// Running the test's event loop, which delivers posted window messages and reads sockets.

#include <functional>

// Runs the event loop until Done holds or TimeoutMs have passed; gives Done().
bool RunEventsUntil(const std::function<bool()> &Done, int TimeoutMs = 5000);

// Delivers what is queued now, and what that delivery queues in turn, without waiting for more.
void DeliverQueued();
