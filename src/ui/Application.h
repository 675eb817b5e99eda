#pragma once
// The program entry and shut-down, and the reporting of errors nothing else handles.

#include <QApplication>
#include <QString>

#include <functional>

namespace peltaro {

// The application object of the main program: an error that escapes an event handler
// is shown in a box with its text, and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int &Argc, char **Argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// Runs Handler; an error it raises is shown in a box with its text and gives false.
bool RunReportingErrors(const std::function<bool()> &Handler);

// The run time's report of an error that ends the start or the shut-down: a box
// titled "Application Error" with the error's text.
void ShowApplicationError(const QString &Text);
// Tests see the report here instead of a box; empty shows the box.
extern std::function<void(const QString &Text)> ApplicationErrorHook;

// Everything after the application object exists: the single-instance guard, the
// set-up, the message loop and the shut-down. The result is the process's exit code.
int PeltaroRun();

} // namespace peltaro
