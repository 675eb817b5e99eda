/*
 * Runs drumelin as a child process against a message window, records every message it sends, and
 * checks the recorded run against the converter's message rules. RunDrumelin opens the window's
 * port before starting the child, names the child's process id as the expected sender, and pumps
 * events until the child exits. The window's callback collects messages and snapshots the target
 * file at the first final message. ExpectWellFormedRun reads only the finished TConverterRun, so
 * its file checks see the target as it stood when DONE or FAILED was handled.
 */
#include "ConverterRun.h"

#include "ConverterMessages.h"
#include "EventLoop.h"
#include "MessagePort.h"
#include "WavCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>


using namespace peltaro;

namespace {

// Three minutes per run; a child still running then is killed and the run marked as timed out.
constexpr int RunTimeoutMs = 180000;

bool IsFinal(UINT Msg) { return Msg == WM_CONVERTER_DONE || Msg == WM_CONVERTER_FAILED; }

} // namespace

int TConverterRun::Count(UINT Msg) const
{
    int N = 0;
    for (const TMessage &M : Messages)
        N += M.Msg == Msg;
    return N;
}

// Arrival order decides: a run with two final messages reports the first.
UINT TConverterRun::Final() const
{
    for (const TMessage &M : Messages)
        if (IsFinal(M.Msg))
            return M.Msg;
    return 0;
}

TConverterRun RunDrumelin(const QStringList &Arguments, const QString &Target, const QString &WorkingDirectory)
{
    TConverterRun Run;
    bool GotFinal = false;
    // The target is read only at the first final message, so TargetAtFinal shows the file as a
    // reader handling that message finds it.
    const HWND Wnd = AllocateHWnd([&](TMessage &M) {
        Run.Messages.push_back(M);
        if (IsFinal(M.Msg) && !GotFinal) {
            GotFinal = true;
            QFile File(Target);
            // An empty Target skips the file check and leaves TargetAtFinalExists false.
            Run.TargetAtFinalExists = !Target.isEmpty() && QFileInfo(Target).isFile();
            if (Run.TargetAtFinalExists && File.open(QIODevice::ReadOnly))
                Run.TargetAtFinal = File.readAll();
        }
    });
    {
        TMessagePort Port(Wnd);
        EXPECT_TRUE(Port.Open());
        QStringList Args;
        // With handle 5, "{h+2^32}" becomes 4294967301 and "{h-2^32}" becomes -4294967291.
        for (QString A : Arguments)
            Args << A.replace(QStringLiteral("{h+2^32}"), QString::number((1LL << 32) + Wnd))
                        .replace(QStringLiteral("{h-2^32}"), QString::number(static_cast<qint64>(Wnd) - (1LL << 32)))
                        .replace(QStringLiteral("{h}"), QString::number(Wnd));

        QProcess Process;
        Process.setProgram(QStringLiteral(DRUMELIN_PATH));
        Process.setArguments(Args);
        Process.setStandardInputFile(QProcess::nullDevice());
        if (!WorkingDirectory.isEmpty())
            Process.setWorkingDirectory(WorkingDirectory);
        QElapsedTimer Clock;
        Clock.start();
        Process.start();
        EXPECT_TRUE(Process.waitForStarted());
        // Set before the event loop first runs, so it is in place before any message from the
        // child is handled.
        Port.ExpectSender(static_cast<pid_t>(Process.processId()));

        bool Finished = false;
        QObject::connect(&Process, &QProcess::finished, [&] { Finished = true; });
        RunEventsUntil([&] { return Finished; }, RunTimeoutMs);
        if (!Finished) {
            Run.TimedOut = true;
            Process.kill();
            Process.waitForFinished();
        }
        Run.ElapsedMs = Clock.elapsed();
        // -2000 marks a crash or kill; it differs from the header's -1000 and from any normal exit
        // code.
        Run.ExitCode = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -2000;
        // Everything was sent before the exit, so whatever is due is queued in the port already.
        RunEventsUntil([&] { return GotFinal; }, Run.ExitCode == 0 ? 300 : 0);
        DeliverQueued();
    }
    DeallocateHWnd(Wnd);
    return Run;
}

void ExpectWellFormedRun(const TConverterRun &Run)
{
    ASSERT_FALSE(Run.TimedOut);
    EXPECT_EQ(Run.ExitCode, 0);
    ASSERT_FALSE(Run.Messages.empty());
    const TMessage &Last = Run.Messages.back();
    EXPECT_TRUE(IsFinal(Last.Msg)) << "last message " << Last.Msg;
    EXPECT_EQ(Run.Count(WM_CONVERTER_DONE) + Run.Count(WM_CONVERTER_FAILED), 1);
    EXPECT_EQ(Last.WParam, 0u);
    EXPECT_LE(Run.Count(WM_CONVERTER_TOTAL), 1);
    if (Run.Count(WM_CONVERTER_TOTAL) == 1) {
        EXPECT_EQ(Run.Messages.front().Msg, WM_CONVERTER_TOTAL) << "the size is announced first";
        // 52,920,000 is 300 s × 176,400 bytes per second, the output cap.
        EXPECT_LE(Run.Messages.front().WParam, 52920000u);
    }
    // Sample bytes are the file less its 46-byte header, and 0 for a shorter file; 352,846 bytes
    // give 352,800.
    const auto FileSamples = static_cast<WPARAM>(std::max<qsizetype>(Run.TargetAtFinal.size() - 46, 0));
    WPARAM LastProgress = 0;
    for (const TMessage &M : Run.Messages) {
        EXPECT_EQ(M.LParam, 0);
        EXPECT_TRUE(M.Msg >= WM_CONVERTER_TOTAL && M.Msg <= WM_CONVERTER_FAILED) << M.Msg;
        if (M.Msg != WM_CONVERTER_PROGRESS)
            continue;
        EXPECT_GT(M.WParam, 0u) << "progress comes only after a write";
        EXPECT_GE(M.WParam, LastProgress);
        EXPECT_LE(M.WParam, FileSamples) << "no progress beyond what the file holds";
        LastProgress = M.WParam;
    }
    // One progress message at the first write, then at most one per 500 ms.
    EXPECT_LE(Run.Count(WM_CONVERTER_PROGRESS), 1 + Run.ElapsedMs / 500);

    if (Last.Msg == WM_CONVERTER_DONE) {
        EXPECT_TRUE(Run.TargetAtFinalExists);
        EXPECT_TRUE(IsFinishedWavFile(Run.TargetAtFinal)) << "the file is finished before the final message";
        EXPECT_GE(Run.Count(WM_CONVERTER_PROGRESS), 1) << "the first write always reports";
    } else {
        EXPECT_EQ(Run.Count(WM_CONVERTER_PROGRESS), 0);
        EXPECT_TRUE(Run.TargetAtFinal.isEmpty()) << "a failed run leaves at most an empty file";
    }
}

// Adds the check of which final message arrived.
void ExpectWellFormedRun(const TConverterRun &Run, UINT ExpectedFinal)
{
    ExpectWellFormedRun(Run);
    EXPECT_EQ(Run.Final(), ExpectedFinal);
}
