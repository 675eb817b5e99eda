/*
 * Sends a signal only to one real process, turning a pid of zero or less, or a program that has
 * already ended, into a test failure that says why instead of calling kill.
 */
#include "SignalProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>

::testing::AssertionResult SendSignal(pid_t Pid, int Signal, const char *What)
{
    if (Pid <= 0)
        return ::testing::AssertionFailure() << What << " is not running (pid " << Pid << "): signal "
                                             << Signal << " not sent";
    if (::kill(Pid, Signal) != 0) {
        // errno is kept before the message is built, since streaming into the result may change
        // it.
        const int Error = errno;
        return ::testing::AssertionFailure() << "signal " << Signal << " to " << What << " (pid " << Pid
                                             << "): " << std::strerror(Error);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SendSignal(const QProcess &Process, int Signal)
{
    // An ended program reports how it ended: a crash, or otherwise its exit code.
    if (Process.state() != QProcess::Running) {
        ::testing::AssertionResult Ended = ::testing::AssertionFailure() << "the program has already ended (";
        if (Process.exitStatus() == QProcess::CrashExit)
            Ended << "by a signal";
        else
            Ended << "exit code " << Process.exitCode();
        return Ended << "): signal " << Signal << " not sent";
    }
    // A running program still passes through the pid check, which catches a processId of 0.
    return SendSignal(static_cast<pid_t>(Process.processId()), Signal, "the program");
}
