/*
 * Checks the datagram port that carries window messages between processes over a Unix datagram
 * socket. Each test opens a TMessagePort for a recording window and posts to it with
 * PostToMessagePort, often from a forked child. It then pumps events with RunEventsUntil and
 * DeliverQueued to see what the window got. A port only passes on datagrams from the process id
 * given to ExpectSender; datagrams it has not yet read wait in the socket until a sender is
 * expected. The last two tests check which folder holds the socket under various environment
 * variables, permissions and links, and where a converter process looks for it.
 */
#include "EventLoop.h"
#include "MessagePort.h"
#include "MessagePortClient.h"
#include "MessageWindow.h"
#include "RuntimeDirectory.h"
#include "SocketAddress.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

using namespace peltaro;

namespace {

// A window recording what it receives, for as long as the object lives.
struct TRecordingWindow {
    std::vector<TMessage> Received;
    // Received is declared first, so it exists before the handle whose procedure appends to it is
    // allocated; members initialise in declaration order.
    HWND Wnd = AllocateHWnd([this](TMessage &M) { Received.push_back(M); });
    ~TRecordingWindow() { DeallocateHWnd(Wnd); }
};

// Runs Send in a child process, waits for it, and returns its process id.
pid_t InChild(const std::function<void()> &Send)
{
    // The child leaves through _exit, so the copy of the test framework and of static objects it
    // inherited never runs its teardown.
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        Send();
        ::_exit(0);
    }
    // Waiting here means every send has finished before the pid comes back; the returned pid then
    // only serves as an identity for ExpectSender.
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    return Pid;
}

// Sends the bytes as one datagram, without encoding, so malformed sizes can be offered to the
// port.
bool SendRaw(const std::string &Path, const void *Data, std::size_t Size)
{
    const TSocketAddress Address(Path);
    const int Fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // True only when the whole buffer is accepted; a zero-size datagram returns 0, which equals
    // Size and so also counts as sent.
    const bool Sent = ::sendto(Fd, Data, Size, 0, Address.Get(), Address.Size()) == static_cast<ssize_t>(Size);
    ::close(Fd);
    return Sent;
}

} // namespace

TEST(PortDatagram, RoundTripsAndRejectsEveryOtherLength)
{
    // The extremes: every bit set in Msg and WParam, and INT64_MIN in LParam.
    const TPortMessage Messages[] = {
        {0x0401, 52920000, 0}, {0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, INT64_MIN}, {1, 0x0102030405060708ull, -2}};
    for (const TPortMessage &M : Messages) {
        const TPortDatagram D = EncodePortMessage(M);
        EXPECT_EQ(DecodePortMessage(D.data(), D.size()), M);
        // Zero bytes, one byte short and one byte long must each decode to nothing.
        for (std::size_t Size : {std::size_t(0), D.size() - 1, D.size() + 1})
            EXPECT_FALSE(DecodePortMessage(D.data(), Size)) << Size;
    }
    // Little-endian on the wire, whatever the host.
    const TPortDatagram D = EncodePortMessage({0x0402, 0x11223344, -1});
    // Msg takes bytes 0–3 (0x0402 gives 02 04), WParam starts at byte 4 (0x11223344 puts 0x44
    // there and 0x11 at byte 7), and LParam starts at byte 12, where -1 fills bytes 12 to 19 with
    // 0xFF.
    EXPECT_EQ(D[0], 0x02);
    EXPECT_EQ(D[1], 0x04);
    EXPECT_EQ(D[4], 0x44);
    EXPECT_EQ(D[7], 0x11);
    EXPECT_EQ(D[12], 0xFF);
    EXPECT_EQ(D[19], 0xFF);
}

TEST(MessagePort, DeliversTheExpectedProcessMessagesInOrderEvenWhenSentBeforeItWasExpected)
{
    TestHome Home;
    TRecordingWindow Window;
    TMessagePort Port(Window.Wnd);
    ASSERT_TRUE(Port.Open());
    // Open leaves a socket file at Path for senders to reach.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Port.Path())));

    const std::vector<TPortMessage> Sent = {{0x0401, 1000, 0}, {0x0402, 0xFFFFFFFFFFull, -5}, {0x0403, 0, 0}};
    const pid_t Child = InChild([&] {
        for (const TPortMessage &M : Sent)
            PostToMessagePort(Window.Wnd, M.Msg, M.WParam, M.LParam);
    });
    // The child has already ended, so its three datagrams sit unread in the socket.
    DeliverQueued();
    EXPECT_TRUE(Window.Received.empty()) << "nothing is read before a sender is expected";

    // Expecting the sender only now shows that queued datagrams are kept, not discarded, and come
    // out in sending order.
    Port.ExpectSender(Child);
    RunEventsUntil([&] { return Window.Received.size() >= Sent.size(); });
    // One more DeliverQueued, so a surplus message would fail the size check below.
    DeliverQueued();
    ASSERT_EQ(Window.Received.size(), Sent.size());
    for (std::size_t I = 0; I < Sent.size(); ++I) {
        EXPECT_EQ(Window.Received[I].Msg, Sent[I].Msg);
        // 0xFFFFFFFFFF and -5 must survive the window's parameter types unchanged.
        EXPECT_EQ(static_cast<std::uint64_t>(Window.Received[I].WParam), Sent[I].WParam);
        EXPECT_EQ(static_cast<std::int64_t>(Window.Received[I].LParam), Sent[I].LParam);
    }
}

TEST(MessagePort, DropsMessagesOfEveryOtherProcess)
{
    TestHome Home;
    TRecordingWindow Window;
    TMessagePort Port(Window.Wnd);
    ASSERT_TRUE(Port.Open());

    const pid_t Stranger = InChild([&] { PostToMessagePort(Window.Wnd, 0x0404, 1, 0); });
    // This process posts too, and since it is not the expected sender either, its message must
    // also be dropped.
    PostToMessagePort(Window.Wnd, 0x0404, 2, 0);  // this process is not the expected one either
    const pid_t Expected = InChild([&] { PostToMessagePort(Window.Wnd, 0x0403, 3, 0); });
    // Distinct pids are needed, or the stranger's message would pass as the expected one.
    ASSERT_NE(Stranger, Expected);
    Port.ExpectSender(Expected);
    RunEventsUntil([&] { return !Window.Received.empty(); });
    DeliverQueued();
    ASSERT_EQ(Window.Received.size(), 1u);
    // Only the expected child's message gets through, although the other two were queued before
    // it.
    EXPECT_EQ(Window.Received[0].WParam, 3u);
}

TEST(MessagePort, DropsMalformedDatagramsAndKeepsReading)
{
    TestHome Home;
    TRecordingWindow Window;
    TMessagePort Port(Window.Wnd);
    ASSERT_TRUE(Port.Open());
    // SendRaw runs in this process, so its own pid is the sender to expect.
    Port.ExpectSender(::getpid());

    const TPortDatagram Good = EncodePortMessage({0x0402, 77, 0});
    std::vector<std::uint8_t> Long(Good.begin(), Good.end());
    Long.push_back(0);
    // Longer than any valid datagram.
    std::vector<std::uint8_t> Huge(4096, 0x41);
    // Four bad datagrams come before the good one; the good one arriving shows each bad one was
    // skipped and reading went on.
    ASSERT_TRUE(SendRaw(Port.Path(), Good.data(), 0));
    ASSERT_TRUE(SendRaw(Port.Path(), Good.data(), Good.size() - 1));
    ASSERT_TRUE(SendRaw(Port.Path(), Long.data(), Long.size()));
    ASSERT_TRUE(SendRaw(Port.Path(), Huge.data(), Huge.size()));
    ASSERT_TRUE(SendRaw(Port.Path(), Good.data(), Good.size()));
    RunEventsUntil([&] { return !Window.Received.empty(); });
    DeliverQueued();
    ASSERT_EQ(Window.Received.size(), 1u);
    EXPECT_EQ(Window.Received[0].Msg, 0x0402u);
    EXPECT_EQ(Window.Received[0].WParam, 77u);
}

TEST(MessagePort, AWindowWithoutAPortDropsThePost)
{
    TestHome Home;
    TRecordingWindow Window;
    // No port has been opened for this window, and handle 0 names no window at all.
    EXPECT_FALSE(PostToMessagePort(Window.Wnd, 0x0403, 0, 0));
    EXPECT_FALSE(PostToMessagePort(0, 0x0403, 0, 0));
    {
        TMessagePort Port(Window.Wnd);
        ASSERT_TRUE(Port.Open());
        // The post succeeds even though no sender is expected; delivery is a separate matter.
        EXPECT_TRUE(PostToMessagePort(Window.Wnd, 0x0403, 0, 0));
    }
    EXPECT_FALSE(PostToMessagePort(Window.Wnd, 0x0403, 0, 0)) << "a closed port is gone";
}

TEST(MessagePort, TakesOverAStaleSocketButNotALivePort)
{
    TestHome Home;
    TRecordingWindow Window;
    const std::string Path = MessagePortPath(Window.Wnd, true);
    ASSERT_FALSE(Path.empty());
    {
        // A port of a process that died: the socket file stays behind.
        const TSocketAddress Address(Path);
        const int Fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        // Binding creates the socket file; closing the descriptor leaves the file with nobody
        // reading, as a dead process would.
        ASSERT_EQ(::bind(Fd, Address.Get(), Address.Size()), 0);
        ::close(Fd);
    }
    TMessagePort Port(Window.Wnd);
    // The leftover file does not stop Open.
    EXPECT_TRUE(Port.Open());
    TMessagePort Second(Window.Wnd);
    // A second port for the same window is refused while the first is live.
    EXPECT_FALSE(Second.Open());
    Port.ExpectSender(::getpid());
    EXPECT_TRUE(PostToMessagePort(Window.Wnd, 0x0401, 9, 0));
    RunEventsUntil([&] { return !Window.Received.empty(); });
    EXPECT_EQ(Window.Received.size(), 1u);
}

TEST(MessagePort, LivesOnlyInADirectoryNoOtherUserMayEnter)
{
    TestHome Home;
    const QString Host = QSysInfo::machineHostName();
    ASSERT_FALSE(Host.isEmpty());
    // cache-fresh changes TMPDIR; it is put back after the loop.
    const QByteArray SavedTmp = qgetenv("TMPDIR");
    // A null QString unsets the variable, whereas an empty but non-null one would set it to an
    // empty value.
    auto Set = [](const char *Name, const QString &Value) {
        if (Value.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Value.toLocal8Bit());
    };
    auto MakeDir = [](const QString &Path, mode_t Mode) {
        // chmod after mkpath gives the exact mode, whatever the umask made.
        QDir().mkpath(Path);
        ::chmod(Path.toLocal8Bit().constData(), Mode);
    };
    auto Link = [](const QString &Target, const QString &Path) {
        QDir().mkpath(QFileInfo(Path).path());
        return QFile::link(Target, Path);
    };
    // Each case gets a folder Root of its own for the variables to point into, and
    // returns the folder the port must be in (null: no port).
    struct Case {
        const char *Name;
        std::function<QString(const QString &Root)> Arrange;
    };
    const Case Cases[] = {
        {"runtime-private", [&](const QString &Root) {
             MakeDir(Root + "/run", 0700);
             Set("XDG_RUNTIME_DIR", Root + "/run");
             return Root + "/run";
         }},
        // A runtime folder that is not private counts as none: the cache folder's is used.
        {"runtime-group", [&](const QString &Root) {
             MakeDir(Root + "/run", 0750);
             Set("XDG_RUNTIME_DIR", Root + "/run");
             return Home.Path() + "/.cache/quorinex-peltaro-" + Host;
         }},
        {"runtime-world", [&](const QString &Root) {
             MakeDir(Root + "/run", 0777);
             Set("XDG_RUNTIME_DIR", Root + "/run");
             return Home.Path() + "/.cache/quorinex-peltaro-" + Host;
         }},
        {"runtime-link", [&](const QString &Root) {
             MakeDir(Root + "/real", 0700);
             EXPECT_TRUE(Link(Root + "/real", Root + "/run"));
             Set("XDG_RUNTIME_DIR", Root + "/run");
             return Home.Path() + "/.cache/quorinex-peltaro-" + Host;
         }},
        {"runtime-relative", [&](const QString &) {
             Set("XDG_RUNTIME_DIR", "run");
             return Home.Path() + "/.cache/quorinex-peltaro-" + Host;
         }},
        {"runtime-world-no-home", [&](const QString &Root) {
             MakeDir(Root + "/run", 0777);
             Set("XDG_RUNTIME_DIR", Root + "/run");
             Set("XDG_CACHE_HOME", {});
             Set("HOME", {});
             return QString();
         }},
        // Owned by another user: only a test run as root can make one.
        {"runtime-not-owned", [&](const QString &Root) {
             MakeDir(Root + "/run", 0700);
             Set("XDG_RUNTIME_DIR", Root + "/run");
             // As root, ownership is handed to uid 65534 and the folder is no longer ours, so the
             // cache folder is expected. As anyone else, Other is our own uid and the folder stays
             // ours and private, so it is still used.
             const uid_t Other = ::geteuid() == 0 ? 65534 : ::geteuid();
             if (::chown((Root + "/run").toLocal8Bit().constData(), Other, static_cast<gid_t>(-1)) != 0 ||
                 Other == ::geteuid())
                 return Root + "/run";
             return Home.Path() + "/.cache/quorinex-peltaro-" + Host;
         }},
        // Without a runtime folder: one made in the user's cache folder. The name that
        // used to be taken under the temporary folder may belong to anyone by now.
        {"cache-fresh", [&](const QString &Root) {
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", Root + "/cache");
             // An old-style folder under TMPDIR is readied, yet the expected folder is the cache
             // one: the temporary folder is not used.
             MakeDir(Root + "/tmp/quorinex-peltaro-" + QString::number(::geteuid()), 0755);
             Set("TMPDIR", Root + "/tmp");
             return Root + "/cache/quorinex-peltaro-" + Host;
         }},
        {"home-cache", [&](const QString &Root) {
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", {});
             Set("HOME", Root);
             return Root + "/.cache/quorinex-peltaro-" + Host;
         }},
        // The user's own folder, open to others: made private again.
        {"cache-open", [&](const QString &Root) {
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", Root);
             // The existing 0755 folder is still the one used; the mode check in the loop shows it
             // has become 0700.
             MakeDir(Root + "/quorinex-peltaro-" + Host, 0755);
             return Root + "/quorinex-peltaro-" + Host;
         }},
        // A link is never followed: the next name is used.
        {"cache-link", [&](const QString &Root) {
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", Root);
             MakeDir(Root + "/real", 0700);
             EXPECT_TRUE(Link(Root + "/real", Root + "/quorinex-peltaro-" + Host));
             // The link holds the plain name, so the port goes to the name suffixed with the
             // effective uid and -1.
             return Root + "/quorinex-peltaro-" + Host + "-" + QString::number(::geteuid()) + "-1";
         }},
        {"no-home", [&](const QString &) {
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", {});
             Set("HOME", {});
             return QString();
         }},
        // A socket address holds 108 bytes; a home this deep is reached another way.
        {"deep-home", [&](const QString &Root) {
             // 120 letters alone are more than a socket address's 108 bytes, yet the port must
             // still open in this folder.
             const QString Deep = Root + "/" + QString(120, QLatin1Char('h'));
             MakeDir(Deep, 0700);
             Set("XDG_RUNTIME_DIR", {});
             Set("XDG_CACHE_HOME", {});
             Set("HOME", Deep);
             return Deep + "/.cache/quorinex-peltaro-" + Host;
         }},
    };
    for (const Case &C : Cases) {
        const QString Root = Home.Path() + "/cases/" + C.Name;
        QDir().mkpath(Root);
        const QString Expected = C.Arrange(Root);
        // The window and port are made after Arrange, so Open sees this case's environment.
        TRecordingWindow Window;
        TMessagePort Port(Window.Wnd);
        EXPECT_EQ(Port.Open(), !Expected.isNull()) << C.Name;
        if (Port.Open()) {
            Port.ExpectSender(::getpid());
            EXPECT_EQ(QFileInfo(QString::fromStdString(Port.Path())).path(), Expected) << C.Name;
            struct stat St;
            // lstat, not stat, so a link in place of the folder would fail the directory check.
            ASSERT_EQ(::lstat(Expected.toLocal8Bit().constData(), &St), 0) << C.Name;
            EXPECT_TRUE(S_ISDIR(St.st_mode)) << C.Name;
            EXPECT_EQ(St.st_mode & 0777, 0700u) << C.Name;
        }
        EXPECT_EQ(PostToMessagePort(Window.Wnd, 0x0401, 5, 0), Port.Open()) << C.Name;
        // With no port, a zero timeout keeps the loop from waiting for nothing.
        RunEventsUntil([&] { return !Window.Received.empty(); }, Port.Open() ? 5000 : 0);
        EXPECT_EQ(Window.Received.size(), Port.Open() ? 1u : 0u) << C.Name;
        // Some cases unset HOME or XDG_CACHE_HOME; the next case starts from the test home again.
        Set("HOME", Home.Path());
        Set("XDG_CACHE_HOME", Home.Path() + "/.cache");
    }
    // Null when TMPDIR was unset at the start, and Set then unsets it.
    Set("TMPDIR", SavedTmp.isNull() ? QString() : QString::fromLocal8Bit(SavedTmp));
}

TEST(MessagePort, IsMadeWhereTheProgramSettledAndFoundWhereTheConverterIsTold)
{
    TestHome Home;
    const auto MakeDir = [](const QString &Path, mode_t Mode) {
        QDir().mkpath(Path);
        ::chmod(QFile::encodeName(Path).constData(), Mode);
        return Path;
    };
    const QString Named = MakeDir(Home.Path() + "/named", 0700);
    const QString Open = MakeDir(Home.Path() + "/open", 0755);
    // A link to the private folder, which must still be refused.
    QFile::link(Named, Home.Path() + "/link");
    // What the converter's environment names, and where it then looks.
    const struct {
        const char *What;
        QString Variable;  // null: unset
        QString Folder;
    } Cases[] = {
        {"nothing named", QString(), Home.RuntimeDir()},
        {"a private folder", Named, Named},
        {"a folder others may enter", Open, Home.RuntimeDir()},
        {"a link", Home.Path() + "/link", Home.RuntimeDir()},
        {"a relative path", "named", Home.RuntimeDir()},  // though it names the private folder from here
    };
    // Run from where the relative path leads to the private folder: it is refused as relative.
    {
        // Restores the working folder when the block ends, even when an ASSERT returns early.
        const struct TBack {
            QString Folder = QDir::currentPath();
            ~TBack() { QDir::setCurrent(Folder); }
        } Back;
        ASSERT_TRUE(QDir::setCurrent(Home.Path()));
        // "named" is private from here, so the last case is refused only for being relative.
        ASSERT_TRUE(IsPrivateDirectory("named"));
        for (const auto &C : Cases) {
            if (C.Variable.isNull())
                qunsetenv(PORT_FOLDER_VARIABLE);
            else
                qputenv(PORT_FOLDER_VARIABLE, QFile::encodeName(C.Variable));
            EXPECT_EQ(QString::fromStdString(MessagePortFolder()), C.Folder) << C.What;
        }
    }

    // The program's port goes where its guard settled, whatever the variable or the runtime
    // folder say; a converter told that folder posts there.
    const QString Settled = MakeDir(Home.Path() + "/settled", 0700);
    // The settled folder overrides the variable and the runtime folder for this process.
    SetMessagePortFolder(QFile::encodeName(Settled).toStdString());
    EXPECT_EQ(QString::fromStdString(MessagePortFolder()), Settled);
    TRecordingWindow Window;
    TMessagePort Port(Window.Wnd);
    ASSERT_TRUE(Port.Open());
    EXPECT_EQ(QString::fromStdString(Port.Folder()), Settled);
    const pid_t Converter = InChild([&] {
        // fork copied the parent's setting; clearing it leaves the child to find the folder
        // through the variable alone.
        SetMessagePortFolder({});  // a converter is a process of its own
        ::setenv(PORT_FOLDER_VARIABLE, Port.Folder().c_str(), 1);
        PostToMessagePort(Window.Wnd, 0x0403, 0, 0);
    });
    Port.ExpectSender(Converter);
    // Clearing the setting and the variable after Open does not move the port; it stays in
    // Settled.
    SetMessagePortFolder({});
    qunsetenv(PORT_FOLDER_VARIABLE);
    RunEventsUntil([&] { return !Window.Received.empty(); });
    ASSERT_EQ(Window.Received.size(), 1u);
    EXPECT_EQ(Window.Received[0].Msg, 0x0403u);
}
