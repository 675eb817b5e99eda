// The main program as the entry tests run it: the same entry and shut-down, with every
// box it would show written to stderr and answered at once, and a line on stderr once
// the main window runs. PROBE_CHANGE_OPTION=1 makes a change in the run (the tray option
// is turned off, by its check box, since closing the window stores what the controls
// show) so a test can see it saved.
#include "AlarmTypes.h"
#include "Application.h"
#include "Functions.h"
#include "Main.h"
#include "OptionsTab.h"

#include <QCheckBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace peltaro;
    TApplication App(argc, argv);
    SetMsgBoxHook([](const QString &Text, UINT Flags) {
        std::fprintf(stderr, "box %#x: %s\n", Flags, Text.toUtf8().constData());
        return IDOK;
    });
    ApplicationErrorHook = [](const QString &Text) {
        std::fprintf(stderr, "Application Error: %s\n", Text.toUtf8().constData());
    };
    QTimer::singleShot(0, [] {
        if (qEnvironmentVariableIntValue("PROBE_CHANGE_OPTION") == 1 && frmQuorinexPeltaro)
            frmQuorinexPeltaro->OptionsPage->cbxTray->click();
        std::fprintf(stderr, "running\n");
    });
    return PeltaroRun();
}
