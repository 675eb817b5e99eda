#pragma once
// Runs drumelin as the main program does: a message window with its port opened
// before the start, the child's process id expected right after it, and every
// message received in this test's event loop.

#include "MessageWindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TConverterRun {
    bool TimedOut = false;
    int ExitCode = -1000;
    qint64 ElapsedMs = 0;
    std::vector<peltaro::TMessage> Messages;
    // The target as a reader finds it the moment the final message is handled.
    bool TargetAtFinalExists = false;
    QByteArray TargetAtFinal;

    int Count(peltaro::UINT Msg) const;
    peltaro::UINT Final() const;  // 0 when no final message came
};

// In an argument, "{h}" is replaced with the handle of the receiving window, "{h+2^32}"
// and "{h-2^32}" with that handle plus or minus 2^32.
TConverterRun RunDrumelin(const QStringList &Arguments, const QString &Target, const QString &WorkingDirectory = {});

// The rules every run that got past its command line keeps: exit code 0, an optional
// TOTAL first, PROGRESS in between, exactly one final message last, and a target that
// is complete when that final message arrives.
void ExpectWellFormedRun(const TConverterRun &Run, peltaro::UINT ExpectedFinal);

// The same, when either outcome is acceptable (inputs FFmpeg may or may not decode in part).
void ExpectWellFormedRun(const TConverterRun &Run);
