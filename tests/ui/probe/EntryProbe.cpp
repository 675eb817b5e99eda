// The main program as the entry tests run it: the same entry and shut-down, with every
// box it would show written to stderr and answered at once, and a line on stderr once
// the main window runs. PROBE_CHANGE_OPTION=1 makes a change in the run (the tray option
// is turned off, by its check box, since closing the window stores what the controls
// show) so a test can see it saved.
//
// PROBE_OPEN=<window> opens a window the way a user does and leaves it open, with real
// boxes in place of the answered ones: "editor" (New alarm), "alert" (the countdown's
// alert box), "files" (Browse...), "overwrite" (a file named like a sound), "import"
// (the import dialog over a converter that waits for its source) or "abort" (Cancel
// in it: "Abort?"). PROBE_SOURCE is the file picked. Every modal window that comes up
// is reported as "open <name>: <text>", and as "closed <name>" once it has gone.
// PROBE_GO=<file> holds the first step back until that file exists, so that a test can
// change the program's surroundings first.
//
// PROBE_PLAY_SOUND=1 starts an alarm sound; whether it still plays is reported when the
// message loop ends and whenever a file takes its saved name.
//
// PROBE_COUNTDOWN=1 starts a three-second countdown with the tick off, as a user does (the
// seconds typed into their field, then Start), and reports "countdown running" once it has
// counted its first second down. PROBE_ERROR_WAIT=1
// keeps the "Application Error" report open, as a person reading the box would, for three
// seconds and until the file PROBE_ERROR_READ names exists (a minute at most), and reports
// "the closed window came back" if the main window shows meanwhile;
// PROBE_ERROR_WAIT=box shows the real box instead, open until it is answered, and reports
// "error box closed" when it is.
//
// PROBE_SAVE_FAILS=1 fails every save at its last step: the new file does not take the
// file's name (ENOSPC, as a rename can fail on a full disk). PROBE_SIGNAL_IN_SAVE=1 sends
// the program SIGTERM as the first file is about to take its saved name.
// PROBE_SIGNAL_AFTER_PIPE_READ=1 sends it SIGTERM just after the first read of one byte from
// a pipe once both saves have failed: after the shut-down has looked in its signal pipe,
// before the failed-save box; "SIGTERM after the signal pipe was read" says that it came.
#include "AlarmPlayer.h"
#include "AlarmListTab.h"
#include "AlarmTypes.h"
#include "Application.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImportSound.h"
#include "Main.h"
#include "MessageWindow.h"
#include "OptionsTab.h"
#include "TimerTab.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Set once the saves have failed; the next one-byte read of a pipe is then followed by SIGTERM.
std::atomic<bool> SignalAfterPipeRead = false;
}

// Every save gives its new file the file's name with rename: seen here, it tells the
// tests what the shut-down had done before the files were written.
extern "C" int rename(const char *From, const char *To)
{
    using TRename = int (*)(const char *, const char *);
    static const auto Real = reinterpret_cast<TRename>(::dlsym(RTLD_NEXT, "rename"));
    if (!std::strstr(To, ".xml"))
        return Real(From, To);
    if (qEnvironmentVariableIntValue("PROBE_PLAY_SOUND") == 1)
        std::fprintf(stderr, "saved %s %s\n", std::strrchr(To, '/') + 1,
                     peltaro::ActiveAlarmPlayer ? "while the alarm sound plays" : "after the alarm sound stopped");
    static bool Signalled = false;
    if (qEnvironmentVariableIntValue("PROBE_SIGNAL_IN_SAVE") == 1 && !Signalled) {
        Signalled = true;
        std::fprintf(stderr, "SIGTERM while saving %s\n", std::strrchr(To, '/') + 1);
        ::raise(SIGTERM);
    }
    if (qEnvironmentVariableIntValue("PROBE_SAVE_FAILS") == 1) {
        static int Failed = 0;
        if (qEnvironmentVariableIntValue("PROBE_SIGNAL_AFTER_PIPE_READ") == 1 && ++Failed == 2)
            SignalAfterPipeRead.store(true);  // both files failed: the saves are over
        errno = ENOSPC;
        return -1;
    }
    return Real(From, To);
}

// The shut-down's look into the signal pipe is a read of one byte; a signal that lands
// right after it must still end the program.
extern "C" ssize_t read(int Fd, void *Buffer, size_t Count)
{
    using TRead = ssize_t (*)(int, void *, size_t);
    static const auto Real = reinterpret_cast<TRead>(::dlsym(RTLD_NEXT, "read"));
    const ssize_t Result = Real(Fd, Buffer, Count);
    if (Count != 1 || !SignalAfterPipeRead.load())
        return Result;
    const int Error = errno;
    struct stat St;
    if (::fstat(Fd, &St) == 0 && S_ISFIFO(St.st_mode) && SignalAfterPipeRead.exchange(false)) {
        static const char Said[] = "SIGTERM after the signal pipe was read\n";
        [[maybe_unused]] const ssize_t Written = ::write(STDERR_FILENO, Said, sizeof Said - 1);
        ::raise(SIGTERM);
    }
    errno = Error;
    return Result;
}

namespace {

using namespace peltaro;

QString Goal;
bool Started = false;

void Later(std::function<void()> Action) { QTimer::singleShot(0, qApp, std::move(Action)); }

// One step towards the window asked for, given the modal window that is up now.
void StepTowardsGoal(QWidget *Modal)
{
    TfrmQuorinexPeltaro *Form = frmQuorinexPeltaro;
    const QString Go = qEnvironmentVariable("PROBE_GO");
    if (!Modal && !Started && Form && (Go.isEmpty() || QFile::exists(Go))) {
        Started = true;
        Later([Form] {
            if (Goal == QLatin1String("editor")) {
                Form->PageControl1->setCurrentIndex(1);
                QTest::mouseClick(Form->AlarmClock->btnNew, Qt::LeftButton);
            } else if (Goal == QLatin1String("alert")) {
                Options.AlertSound = false;
                Options.AlertText = true;
                PostMessage(Form->Handle(), WMTimerAlarm, 0, 0);  // as the countdown's end does
            } else {
                Form->PageControl1->setCurrentIndex(2);
                QTest::mouseClick(Form->OptionsPage->btnBrowse, Qt::LeftButton);
            }
        });
    } else if (auto *Files = qobject_cast<QFileDialog *>(Modal); Files && Goal != QLatin1String("files")) {
        Later([Files = QPointer<QFileDialog>(Files)] {
            if (!Files)
                return;
            Files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(qEnvironmentVariable("PROBE_SOURCE"));
            static_cast<QDialog *>(Files.data())->accept();  // as Open does
        });
    } else if (Modal && Modal == frmImport && Goal == QLatin1String("abort")) {
        Later([] {
            if (frmImport)
                QTest::mouseClick(frmImport->Button1, Qt::LeftButton);
        });
    }
}

void WatchModalWindows()
{
    static QPointer<QWidget> Last;
    static QByteArray LastName;
    static bool First = true;
    QWidget *Modal = QApplication::activeModalWidget();
    // A window deleted as it closed leaves Last null: its name tells that it was there.
    if (Modal == Last && !First && (Modal || LastName.isEmpty())) {
        if (!Modal)
            StepTowardsGoal(nullptr);  // the first step may wait for PROBE_GO
        return;
    }
    First = false;
    Last = Modal;
    if (!LastName.isEmpty())
        std::fprintf(stderr, "closed %s\n", LastName.constData());
    LastName.clear();
    if (Modal) {
        LastName = qobject_cast<QMessageBox *>(Modal) ? QByteArray("box") : Modal->objectName().toUtf8();
        const auto *Box = qobject_cast<QMessageBox *>(Modal);
        std::fprintf(stderr, "open %s: %s\n", Box ? "box" : Modal->objectName().toUtf8().constData(),
                     (Box ? Box->text() : Modal->windowTitle()).toUtf8().constData());
    }
    StepTowardsGoal(Modal);
}

} // namespace

int main(int argc, char **argv)
{
    TApplication App(argc, argv);
    Goal = qEnvironmentVariable("PROBE_OPEN");
    if (Goal.isEmpty())
        SetMsgBoxHook([](const QString &Text, UINT Flags) {
            std::fprintf(stderr, "box %#x: %s\n", Flags, Text.toUtf8().constData());
            return IDOK;
        });
    ApplicationErrorHook = [](const QString &Text) {
        std::fprintf(stderr, "Application Error: %s\n", Text.toUtf8().constData());
        if (qEnvironmentVariable("PROBE_ERROR_WAIT") == QLatin1String("box")) {
            QMessageBox Box(QMessageBox::Critical, QStringLiteral("Application Error"), Text, QMessageBox::Ok);
            QTimer::singleShot(0, [] { std::fprintf(stderr, "error box open\n"); });
            Box.exec();
            std::fprintf(stderr, "error box closed\n");
            return;
        }
        if (qEnvironmentVariableIntValue("PROBE_ERROR_WAIT") != 1)
            return;
        std::fprintf(stderr, "error box open\n");
        bool CameBack = false;
        QElapsedTimer Open;
        Open.start();
        const QString Read = qEnvironmentVariable("PROBE_ERROR_READ");
        while ((Open.elapsed() < 3000 || (!Read.isEmpty() && !QFile::exists(Read))) && Open.elapsed() < 60000) {
            QEventLoop Loop;
            QTimer::singleShot(50, &Loop, &QEventLoop::quit);
            Loop.exec();
            CameBack = CameBack || (frmQuorinexPeltaro && frmQuorinexPeltaro->isVisible());
        }
        if (CameBack)
            std::fprintf(stderr, "the closed window came back\n");
    };
    QObject::connect(&App, &QCoreApplication::aboutToQuit, [] {
        if (qEnvironmentVariableIntValue("PROBE_PLAY_SOUND") == 1)
            std::fprintf(stderr, "loop ended %s\n", ActiveAlarmPlayer ? "with the alarm sound playing" : "in silence");
    });
    QTimer::singleShot(0, [] {
        if (qEnvironmentVariableIntValue("PROBE_CHANGE_OPTION") == 1 && frmQuorinexPeltaro)
            frmQuorinexPeltaro->OptionsPage->cbxTray->click();
        if (qEnvironmentVariableIntValue("PROBE_PLAY_SOUND") == 1)
            PlayAlarmSound(1, 100, nullptr);  // the longer built-in sound
        if (qEnvironmentVariableIntValue("PROBE_COUNTDOWN") == 1 && frmQuorinexPeltaro) {
            TfrmQuorinexPeltaro *Form = frmQuorinexPeltaro;
            if (Form->OptionsPage->cbxTick->isChecked())
                Form->OptionsPage->cbxTick->click();
            TimerTab *Timer = Form->Timer;
            if (!Timer->udSecond->isVisible())
                QTest::mouseClick(Timer->btnExpand, Qt::LeftButton);  // the fields are in the expanded panel
            QTest::mouseClick(Timer->Edit2, Qt::LeftButton);
            QTest::keyClick(Timer->Edit2, Qt::Key_A, Qt::ControlModifier);  // the 0 typed over
            QTest::keyClicks(Timer->Edit2, QStringLiteral("3"));
            if (!Timer->btnStart->isEnabled())
                std::fprintf(stderr, "Start is disabled\n");
            QTest::mouseClick(Timer->btnStart, Qt::LeftButton);
            auto *Watch = new QTimer(qApp);
            QObject::connect(Watch, &QTimer::timeout, [Watch, Timer] {
                if (Timer->udSecond->value() == 2) {
                    std::fprintf(stderr, "countdown running\n");
                    Watch->stop();
                }
            });
            Watch->start(20);
        }
        if (QApplication::windowIcon().pixmap(QSize(32, 32)).isNull())
            std::fprintf(stderr, "no program icon\n");
        std::fprintf(stderr, "running\n");
        if (!Goal.isEmpty()) {
            auto *Watch = new QTimer(qApp);
            QObject::connect(Watch, &QTimer::timeout, &WatchModalWindows);
            Watch->start(20);
        }
    });
    return PeltaroRun();
}
