/*
 * Checks the message window layer: AllocateHWnd gives a handle with a procedure, and PostMessage
 * queues messages that the main thread's event loop delivers later, in order, from any thread.
 * Released, zero or unknown handles refuse posts, and messages still queued for them are dropped.
 * Handles are not handed out again, and a procedure may release its own window.
 */
#include "EventLoop.h"
#include "MessageWindow.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace peltaro;

TEST(MessageWindow, DeliversPostedMessagesInOrderOnTheMainThread)
{
    std::vector<TMessage> Received;
    const auto MainThread = std::this_thread::get_id();
    bool OnMainThread = true;
    HWND Wnd = AllocateHWnd([&](TMessage &M) {
        // The flag stays false once any single call runs off the main thread.
        OnMainThread = OnMainThread && std::this_thread::get_id() == MainThread;
        Received.push_back(M);
    });
    ASSERT_NE(Wnd, 0u);
    EXPECT_TRUE(PostMessage(Wnd, WM_USER + 1, 7, -3));
    EXPECT_TRUE(PostMessage(Wnd, WM_USER + 2, 8, 0));
    // Posting from the main thread still only queues the message.
    EXPECT_TRUE(Received.empty()) << "posting never delivers at once";
    RunEventsUntil([&] { return Received.size() == 2; });
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].Msg, WM_USER + 1);
    EXPECT_EQ(Received[0].WParam, 7u);
    EXPECT_EQ(Received[0].LParam, -3);
    EXPECT_EQ(Received[1].Msg, WM_USER + 2);
    EXPECT_TRUE(OnMainThread);
    DeallocateHWnd(Wnd);
}

TEST(MessageWindow, FromOtherThreadsEveryMessageArrivesOnTheMainThreadInPerThreadOrder)
{
    constexpr int PerThread = 500;
    // One list per posting thread, indexed by the thread number each post carries in LParam.
    std::vector<std::vector<WPARAM>> Seen(4);
    const auto MainThread = std::this_thread::get_id();
    bool OnMainThread = true;
    HWND Wnd = AllocateHWnd([&](TMessage &M) {
        OnMainThread = OnMainThread && std::this_thread::get_id() == MainThread;
        // Order is checked per thread only, since posts from different threads interleave freely.
        Seen[static_cast<std::size_t>(M.LParam)].push_back(M.WParam);
    });
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([=] {
            for (int I = 0; I < PerThread; ++I)
                PostMessage(Wnd, WM_USER, static_cast<WPARAM>(I), T);
        });
    for (auto &T : Threads)
        T.join();
    RunEventsUntil([&] {
        std::size_t Total = 0;
        for (auto &S : Seen)
            Total += S.size();
        return Total == 4 * PerThread;
    });
    EXPECT_TRUE(OnMainThread);
    for (auto &S : Seen) {
        ASSERT_EQ(S.size(), static_cast<std::size_t>(PerThread));
        for (int I = 0; I < PerThread; ++I)
            EXPECT_EQ(S[static_cast<std::size_t>(I)], static_cast<WPARAM>(I));
    }
    DeallocateHWnd(Wnd);
}

TEST(MessageWindow, ReleasedOrUnknownHandlesDropMessages)
{
    int Calls = 0;
    HWND Wnd = AllocateHWnd([&](TMessage &) { ++Calls; });
    EXPECT_TRUE(PostMessage(Wnd, WM_USER, 0, 0));
    // The message accepted just before must now be dropped.
    DeallocateHWnd(Wnd);  // the queued message must never arrive
    EXPECT_FALSE(PostMessage(Wnd, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(0, WM_USER, 0, 0));
    // A handle that was never allocated.
    EXPECT_FALSE(PostMessage(0xFFFFFF00u, WM_USER, 0, 0));
    // Two rounds of event processing give a wrongly delivered message every chance to show up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls, 0);

    HWND Next = AllocateHWnd([&](TMessage &) { ++Calls; });
    EXPECT_NE(Next, Wnd) << "handles are not reused, so stale messages cannot reach a new window";
    DeallocateHWnd(Next);
}

TEST(MessageWindow, AProcedureMayReleaseItsOwnWindowAndDropTheRest)
{
    int Calls = 0;
    HWND Wnd = 0;
    Wnd = AllocateHWnd([&](TMessage &M) {
        ++Calls;
        // Releasing the window during the first call must drop the second message, which is still
        // queued.
        DeallocateHWnd(Wnd);
        M.Result = 0;
    });
    PostMessage(Wnd, WM_USER, 0, 0);
    PostMessage(Wnd, WM_USER, 1, 0);
    RunEventsUntil([&] { return Calls > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls, 1);
}
