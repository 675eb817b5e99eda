#pragma once
// Signals for the processes a test started. kill() takes 0 as the caller's own process
// group and -1 as every process it may signal, and QProcess::processId() is 0 once its
// program has ended: a signal sent blindly to a program that died early would end the test
// run itself (and ctest, and the shell above it). These refuse such a pid and fail instead.

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/types.h>

// Sends Signal to the one process Pid; a pid <= 0 fails, saying what was meant by What.
::testing::AssertionResult SendSignal(pid_t Pid, int Signal, const char *What = "the process");
// Sends Signal to the program that Process started; fails when that program has already ended.
::testing::AssertionResult SendSignal(const QProcess &Process, int Signal);
