// The converter's memory and time limits as the release build has them: this program and
// the drumelin it starts are built without the sanitizers, which would take the place of
// the allocator and reserve more memory than any limit allows.

#include "ConverterMessages.h"
#include "ConverterState.h"
#include "Fixtures.h"
#include "MessagePortClient.h"
#include "SocketAddress.h"
#include "TestEnv.h"
#include "WavCheck.h"
#include "WavFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace peltaro;

namespace {

constexpr std::int64_t MB = 1 << 20;
constexpr rlim_t Unlimited = RLIM_INFINITY;

struct TLimit {
    rlim_t Soft, Hard;
};

// Runs Body in a child process, so that the limits it sets are the child's alone; the
// child's exit code is its result, -1 when it did not exit normally.
int InChild(const std::function<int()> &Body)
{
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(Body());
    int Status = 0;
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child)
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The limits and the returned figure seen in a child that starts with Start and calls Apply.
struct TApplied {
    TLimit After{};
    std::int64_t Returned = 0;
};

TApplied ApplyInChild(int Resource, TLimit Start, const std::function<std::int64_t()> &Apply)
{
    TApplied Seen;
    // The child writes what it saw into shared memory that outlives it: a pipe would do,
    // but the figures are wider than an exit code.
    auto *Shared = static_cast<TApplied *>(::mmap(nullptr, sizeof(TApplied), PROT_READ | PROT_WRITE,
                                                  MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(Shared, MAP_FAILED);
    const int Result = InChild([&] {
        const rlimit Limit{Start.Soft, Start.Hard};
        if (::setrlimit(Resource, &Limit) != 0)
            return 2;
        Shared->Returned = Apply();
        rlimit After{};
        if (::getrlimit(Resource, &After) != 0)
            return 3;
        Shared->After = {After.rlim_cur, After.rlim_max};
        return 0;
    });
    EXPECT_EQ(Result, 0);
    Seen = *Shared;
    ::munmap(Shared, sizeof(TApplied));
    return Seen;
}

} // namespace

// The kernel's limit on private writable memory is set when the converter was started
// without one, kept when it was started with a lower one, and never raised.
TEST(ConverterRelease, LowersTheDataLimitOnly)
{
    constexpr auto Data = static_cast<rlim_t>(drumelin::DATA_LIMIT);
    struct Case { const char *Name; TLimit Start; TLimit Expected; };
    const Case Cases[] = {
        {"none set", {Unlimited, Unlimited}, {Data, Unlimited}},
        {"a higher one", {Data * 4, Unlimited}, {Data, Unlimited}},
        {"a higher hard limit too", {Data * 4, Data * 4}, {Data, Data * 4}},
        {"exactly the converter's", {Data, Unlimited}, {Data, Unlimited}},
        {"a lower one", {100 * MB, Unlimited}, {100 * MB, Unlimited}},
        {"a lower hard limit", {100 * MB, 100 * MB}, {100 * MB, 100 * MB}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TApplied Seen = ApplyInChild(RLIMIT_DATA, C.Start, [] { return drumelin::LimitProcessMemory(); });
        EXPECT_EQ(Seen.After.Soft, C.Expected.Soft);
        EXPECT_EQ(Seen.After.Hard, C.Expected.Hard);
        EXPECT_EQ(Seen.Returned, static_cast<std::int64_t>(C.Expected.Soft));
    }
    // The heap check keeps its headroom below a lower limit.
    EXPECT_EQ(drumelin::HeapLimitFor(-1), drumelin::HEAP_LIMIT);
    EXPECT_EQ(drumelin::HeapLimitFor(drumelin::DATA_LIMIT), drumelin::HEAP_LIMIT);
    EXPECT_EQ(drumelin::HeapLimitFor(100 * MB), 100 * MB - drumelin::HEAP_HEADROOM);
}

// The same for the processor time, with the soft limit a second before a hard limit, at
// which the kernel would kill the process instead of letting it end its conversion.
TEST(ConverterRelease, LowersTheTimeLimitOnly)
{
    constexpr auto Cpu = static_cast<rlim_t>(drumelin::CPU_TIME_LIMIT);
    struct Case { const char *Name; TLimit Start; TLimit Expected; };
    const Case Cases[] = {
        {"none set", {Unlimited, Unlimited}, {Cpu, Unlimited}},
        {"a higher one", {Cpu * 10, Unlimited}, {Cpu, Unlimited}},
        {"a lower one", {3, Unlimited}, {3, Unlimited}},
        {"a lower one at its hard limit", {3, 3}, {2, 3}},
        {"a hard limit as high", {Cpu, Cpu}, {Cpu - 1, Cpu}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TApplied Seen = ApplyInChild(RLIMIT_CPU, C.Start, [] { return drumelin::LimitProcessTime(0); });
        EXPECT_EQ(Seen.After.Soft, C.Expected.Soft);
        EXPECT_EQ(Seen.After.Hard, C.Expected.Hard);
        EXPECT_EQ(Seen.Returned, static_cast<std::int64_t>(C.Expected.Soft));
    }
}

// A large block is mapped apart from the heap's arenas, and counts all the same.
TEST(ConverterRelease, CountsALargeBlockInTheHeap)
{
    const std::int64_t Before = drumelin::HeapInUse();
    void *volatile Block = std::malloc(64 * MB);
    ASSERT_NE(Block, nullptr);
    const std::int64_t With = drumelin::HeapInUse();
    std::free(Block);
    const std::int64_t After = drumelin::HeapInUse();
    EXPECT_GE(With - Before, 64 * MB);
    EXPECT_LE(With - Before, 65 * MB);
    EXPECT_LE(After, Before + MB);
}

namespace {

// A window's message port, as the main program opens one, in a private folder of the
// test's home that the converters started here are told.
class TPort {
public:
    explicit TPort(const QString &Home) : FFolder(Home + "/ports")
    {
        QDir().mkpath(FFolder);
        ::chmod(QFile::encodeName(FFolder).constData(), 0700);
        ::setenv(PORT_FOLDER_VARIABLE, QFile::encodeName(FFolder).constData(), 1);
        SetMessagePortFolder(FFolder.toStdString());
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const TSocketAddress Address(MessagePortPath(Wnd));
        EXPECT_TRUE(Address.Valid());
        EXPECT_EQ(::bind(FSocket, Address.Get(), Address.Size()), 0) << std::strerror(errno);
    }
    ~TPort()
    {
        ::close(FSocket);
        ::unsetenv(PORT_FOLDER_VARIABLE);
        SetMessagePortFolder({});
    }

    // Every message that has come, in order.
    std::vector<std::uint32_t> Received()
    {
        std::vector<std::uint32_t> Messages;
        TPortDatagram D{};
        ssize_t Got;
        while ((Got = ::recv(FSocket, D.data(), D.size(), 0)) > 0)
            if (const auto M = DecodePortMessage(D.data(), static_cast<std::size_t>(Got)))
                Messages.push_back(M->Msg);
        return Messages;
    }

    static constexpr std::uint32_t Wnd = 4242;

private:
    QString FFolder;
    int FSocket = -1;
};

struct TChildRun {
    bool Exited = false;
    int ExitCode = -1;
    double CpuSeconds = 0;
    std::int64_t PeakBytes = 0;
};

// Starts the release drumelin with the given limits, as a caller that set them would.
TChildRun RunDrumelin(const QString &Source, const QString &Target, int Resource, TLimit Limit)
{
    const QByteArray Program = DRUMELIN_PATH;
    const QByteArray Handle = QByteArray::number(TPort::Wnd);
    const QByteArray In = QFile::encodeName(Source);
    const QByteArray Out = QFile::encodeName(Target);
    const pid_t Child = ::fork();
    if (Child == 0) {
        const rlimit L{Limit.Soft, Limit.Hard};
        if (::setrlimit(Resource, &L) != 0)
            ::_exit(127);
        const int Null = ::open("/dev/null", O_RDONLY);
        ::dup2(Null, 0);
        char *Args[] = {const_cast<char *>(Program.constData()), const_cast<char *>(Handle.constData()),
                        const_cast<char *>(In.constData()), const_cast<char *>(Out.constData()), nullptr};
        ::execv(Args[0], Args);
        ::_exit(127);
    }
    TChildRun Run;
    int Status = 0;
    rusage Usage{};
    if (Child < 0 || ::wait4(Child, &Status, 0, &Usage) != Child)
        return Run;
    Run.Exited = WIFEXITED(Status);
    Run.ExitCode = Run.Exited ? WEXITSTATUS(Status) : -1;
    Run.CpuSeconds = Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec +
                     (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    Run.PeakBytes = std::int64_t{Usage.ru_maxrss} * 1024;
    return Run;
}

QByteArray SamplesOf(const QString &Target)
{
    const QByteArray File = ReadAll(Target);
    return File.mid(WAV_HEADER_SIZE);
}

} // namespace

// At the memory ceiling the conversion ends with the sound decoded so far: a lower data
// limit set by the caller brings the heap check down with it, so that the reading of junk
// that the sound's parser holds ends before the kernel refuses an allocation.
TEST(ConverterRelease, EndsWithTheSoundSoFarAtTheMemoryCeiling)
{
    TestHome Home;
    TPort Port(Home.Path());
    const QString Source = Home.Path() + "/sound-then-96mb-zeroed.mkv";
    ASSERT_TRUE(QFile::copy(Fixture("zeroed-sound-under-video-96mb.mkv"), Source));
    const QString Target = Home.Documents() + "/out.wav";
    constexpr std::int64_t Ceiling = 128 * MB;

    const TChildRun Run = RunDrumelin(Source, Target, RLIMIT_DATA, {rlim_t{Ceiling}, Unlimited});
    ASSERT_TRUE(Run.Exited);
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_LT(Run.PeakBytes, Ceiling) << "the junk is not held";
    const std::vector<std::uint32_t> Messages = Port.Received();
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), WM_CONVERTER_DONE);
    EXPECT_TRUE(IsFinishedWavFile(ReadAll(Target)));
    EXPECT_NEAR(SamplesOf(Target).size(), 2 * 176400.0, 17640);
}

// A header whose copies outgrow the ceiling between two reads, where the heap check does
// not look: the kernel's limit, set when the caller set none, refuses them.
TEST(ConverterRelease, HoldsAHeaderThatIsCopiedBetweenReadsWithinTheCeiling)
{
    TestHome Home;
    TPort Port(Home.Path());
    const QString Target = Home.Documents() + "/out.wav";
    const TChildRun Run = RunDrumelin(Fixture("comment-100mb.ogg"), Target, RLIMIT_DATA, {Unlimited, Unlimited});
    ASSERT_TRUE(Run.Exited);
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_LE(Run.PeakBytes, drumelin::MEMORY_CEILING);
    const std::vector<std::uint32_t> Messages = Port.Received();
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), WM_CONVERTER_FAILED);
}

// At the time limit a conversion that has not got past its header (tens of thousands of
// tags, which FFmpeg files in time that grows as their square) fails, reported as any
// failure is, within a second of the limit.
TEST(ConverterRelease, FailsASourceThatKeepsItBusyPastTheTimeLimit)
{
    TestHome Home;
    TPort Port(Home.Path());
    const QString Target = Home.Documents() + "/out.wav";
    const TChildRun Run = RunDrumelin(Fixture("tags-40k.mp3"), Target, RLIMIT_CPU, {1, Unlimited});
    ASSERT_TRUE(Run.Exited) << "ended by the kernel, not by itself";
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_GE(Run.CpuSeconds, 0.9);
    EXPECT_LT(Run.CpuSeconds, 2.5);
    EXPECT_EQ(Port.Received(), std::vector<std::uint32_t>{WM_CONVERTER_FAILED});
    EXPECT_LE(QFileInfo(Target).size(), 0) << "no sound, no file or an empty one";
}

// Wherever the time limit stops the conversion, the target is finished with the sample
// bytes counted so far and the outcome follows them. The conversion runs here, in a child
// of this program, which then keeps busy until the limit ends it.
TEST(ConverterRelease, EndsWithTheSoundSoFarAtTheTimeLimit)
{
    TestHome Home;
    TPort Port(Home.Path());
    const QByteArray ToneSamples = WavData(ReadAll(Fixture("tone.wav")));
    struct Case { const char *Name; bool Convert; qsizetype Uncounted; std::uint32_t Outcome; };
    const Case Cases[] = {
        {"after the sound", true, 0, WM_CONVERTER_DONE},
        {"in a write not yet counted", true, 1000, WM_CONVERTER_DONE},
        {"before any sound", false, 0, WM_CONVERTER_FAILED},
        {"in a first write not yet counted", false, 1000, WM_CONVERTER_FAILED},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Target = Home.Documents() + "/out.wav";
        const QByteArray In = QFile::encodeName(Fixture("tone.wav"));
        const QByteArray Out = QFile::encodeName(Target);
        const int Result = InChild([&] {
            const rlimit Limit{1, Unlimited};
            if (::setrlimit(RLIMIT_CPU, &Limit) != 0 || drumelin::LimitProcessTime(TPort::Wnd) != 1)
                return 2;
            av_log_set_level(AV_LOG_QUIET);
            drumelin::ConverterState &S = drumelin::state;
            if (drumelin::OpenInput(S, In.constData()) != 0 || drumelin::CreateOutputFile(S, Out.constData()) != 0)
                return 3;
            while (C.Convert && drumelin::ReadNextPacket(S) == 0) {
            }
            if (C.Uncounted > 0 && ::write(S.output_file, QByteArray(C.Uncounted, 'x').constData(), C.Uncounted) < 0)
                return 4;
            volatile std::uint64_t Spin = 0;
            for (;;)
                Spin = Spin + 1;
        });
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(Port.Received(), std::vector<std::uint32_t>{C.Outcome});
        const QByteArray File = ReadAll(Target);
        if (C.Outcome == WM_CONVERTER_DONE) {
            EXPECT_TRUE(IsFinishedWavFile(File));
            EXPECT_TRUE(File.mid(WAV_HEADER_SIZE) == ToneSamples);
        } else {
            EXPECT_TRUE(File.isEmpty());
        }
        QFile::remove(Target);
    }
}
