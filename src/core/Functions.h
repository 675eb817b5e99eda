#pragma once
// The program's folders, its one message box, and the start-up switch.

#include "WinTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace peltaro {

// The program file's full path as it was at start; set once by InitPaths. An upgrade
// may replace the file while the program runs; this still names it.
extern QString ExeName;
// Each ends in '/'; set once by InitPaths.
extern QString AppPath;       // the folder of the running program
extern QString ResourcePath;  // AppPath + "Resource/"
extern QString DataPath;      // the documents folder + "/Quorinex Peltaro/"

extern const QString ProductTitle;  // "Quorinex Peltaro"

// Where the system names the running program's file: "/proc/self/exe". Tests point it at
// a link of their own, or clear it for a system that names none.
extern QString ProgramLink;
// The running program's file as it is now: where ProgramLink leads, which follows a
// folder moved while the program runs; else (the file gone, or replaced, as an upgrade
// leaves the old one " (deleted)") ExeName, the path it started from.
QString ProgramFileNow();
// The same rule, given the path at start and what the system names now.
QString ProgramFileNow(const QString &AtStart, const QString &Now);
// The Resource folder beside ProgramFileNow(), with its final "/": ResourcePath unless the
// program's folder was moved while it runs. The sounds read at each alarm and each
// countdown with ticks come from there, so that a moved folder does not silence them.
QString ResourcePathNow();

void InitPaths();

// A modal box captioned with the product title. Flags are the MB_* style flags;
// the result is the ID* code of the button that closed it.
int MsgBox(HWND Owner, const QString &Text, UINT Flags);
// Tests answer message boxes here instead of showing one; an empty hook shows real boxes.
using MsgBoxHook = std::function<int(const QString &Text, UINT Flags)>;
void SetMsgBoxHook(MsgBoxHook Hook);
// The box MsgBox shows, built and not shown: its buttons, default button and icon follow Flags.
std::unique_ptr<QMessageBox> CreateMsgBox(const QString &Text, UINT Flags);
// The ID* code of the button that closed Box; IDCANCEL when none did.
int MsgBoxResult(const QMessageBox &Box);

// True when an argument after the program path is "/StartUp" in any letter case.
bool IsStartUpLaunch();
// Tests set the command line that IsStartUpLaunch() reads; unset reads the process's.
extern std::optional<QStringList> LaunchArgumentsOverride;
bool IsStartUpLaunch(const QStringList &Arguments);  // Arguments[0] is the program path

} // namespace peltaro
