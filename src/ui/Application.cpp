#include "Application.h"

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "DisplayGone.h"
#include "Functions.h"
#include "ImageResource.h"
#include "ImportSound.h"
#include "Main.h"
#include "MessagePortClient.h"
#include "OptionsTab.h"
#include "SingleInstance.h"
#include "TickPlayer.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace peltaro {

std::function<void(const QString &Text)> ApplicationErrorHook;

namespace {

QString ErrorText(const std::exception_ptr &Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception &E) {
        return QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A log-out, kill or Ctrl+C ends the program the way its Exit does, so that nothing
// changed in the run is lost. The handler only writes to a pipe that the event loop reads.
class TQuitOnSignals {
public:
    explicit TQuitOnSignals(QWidget *MainForm)
    {
        if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        ReadEnd = FPipe[0];
        WriteEnd = FPipe[1];
        FNotifier = new QSocketNotifier(FPipe[0], QSocketNotifier::Read);
        QObject::connect(FNotifier, &QSocketNotifier::activated, MainForm, [this, MainForm] {
            char Drained[16];
            while (::read(FPipe[0], Drained, sizeof Drained) > 0) {
            }
            // Closing the windows asks the import dialog to cancel, and it would wait for
            // an answer to "Abort?" that nobody gives at a log-out.
            if (frmImport)
                frmImport->EndAsCancel();
            MainForm->close();
        });
        struct sigaction Action = {};
        Action.sa_handler = &TQuitOnSignals::Handler;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        for (int Signal : {SIGTERM, SIGINT, SIGHUP})
            sigaction(Signal, &Action, nullptr);
    }
    ~TQuitOnSignals()
    {
        if (WriteEnd < 0)
            return;
        for (int Signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(Signal, SIG_DFL);
        WriteEnd = -1;
        ReadEnd = -1;
        EndAtSignal.store(false);
        delete FNotifier;
        ::close(FPipe[0]);
        ::close(FPipe[1]);
    }
    TQuitOnSignals(const TQuitOnSignals &) = delete;
    TQuitOnSignals &operator=(const TQuitOnSignals &) = delete;

    // From the shut-down on, a signal is no longer acted on; it still does not kill the
    // program half-way through its saves.
    void Stop()
    {
        if (FNotifier)
            FNotifier->setEnabled(false);
    }

    // Once the saves are over and a box says that some failed, nothing is being written:
    // an ending signal now ends the program at once with 1, as a log-out or a second kill
    // must not wait on a box that nobody may see. The files stay as the saves left them.
    // One that came while the program was already ending (during the saves, say) and was
    // not acted on waits in the pipe, and ends it here, before the box.
    static void EndAtOnce()
    {
        EndAtSignal.store(true);
        char Waiting;
        if (ReadEnd >= 0 && ::read(ReadEnd, &Waiting, 1) > 0)
            ::_exit(1);
    }

private:
    static void Handler(int)
    {
        // The byte goes first: a signal that comes as EndAtOnce begins is then either in
        // the pipe when it looks, or sees the flag that it set before looking.
        const char Byte = 1;
        if (WriteEnd >= 0)
            [[maybe_unused]] auto Written = ::write(WriteEnd, &Byte, 1);
        if (EndAtSignal.load())
            ::_exit(1);
    }

    static inline volatile std::sig_atomic_t WriteEnd = -1;
    static inline int ReadEnd = -1;
    // Set on the main thread, read by whichever thread the signal comes to: lock-free, so
    // that the handler may read it.
    static inline std::atomic<bool> EndAtSignal = false;
    static_assert(std::atomic<bool>::is_always_lock_free);
    int FPipe[2] = {-1, -1};
    QSocketNotifier *FNotifier = nullptr;
};

// Runs the steps in their order. A step that fails does not keep the later ones from
// running: a sound list that cannot be written must not also lose the settings and the
// alarms. The result is the failures' texts.
QStringList RunSteps(std::initializer_list<void (*)()> Steps)
{
    QStringList Failures;
    for (void (*Step)() : Steps) {
        try {
            Step();
        } catch (...) {
            Failures << ErrorText(std::current_exception());
        }
    }
    return Failures;
}

QStringList ShutDownSteps()
{
    return RunSteps({&StopAlarmSound, &StopTickPlayer, &UpdateAutoStart, &SaveSoundList, &SaveConfigures});
}

// Where no box can be shown.
void PrintFailures(const QStringList &Failures)
{
    for (const QString &Failure : Failures)
        std::fprintf(stderr, "peltaro: %s\n", Failure.toLocal8Bit().constData());
}

// The shut-down's steps; every failure is reported in the one box of an error that ends
// the program.
bool ShutDown()
{
    const QStringList Failures = ShutDownSteps();
    if (Failures.isEmpty())
        return true;
    TQuitOnSignals::EndAtOnce();
    ShowApplicationError(Failures.join(QLatin1Char('\n')));
    return false;
}

} // namespace

TApplication::TApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    return RunReportingErrors([&] { return QApplication::notify(Receiver, Event); });
}

bool RunReportingErrors(const std::function<bool()> &Handler)
{
    try {
        return Handler();
    } catch (...) {
        MsgBox(0, ErrorText(std::current_exception()), MB_OK | MB_ICONERROR);
        return false;
    }
}

void ShowApplicationError(const QString &Text)
{
    if (ApplicationErrorHook) {
        ApplicationErrorHook(Text);
        return;
    }
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Application Error"), Text, QMessageBox::Ok);
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

int PeltaroRun()
{
    // The program talks over sockets and pipes (the running instance, the converter's
    // port, the signal pipe): a write to one whose other end has gone must fail as an
    // error, not end the program with nothing saved.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication::setQuitOnLastWindowClosed(false);  // a closed alert box must not end a hidden program
    TSingleInstance Guard(QStringLiteral("TfrmQuorinexPeltaro"));
    if (!Guard.Acquire()) {
        // Ending quietly here would leave a window hidden in the notification area hidden,
        // with nothing to tell why.
        if (!Guard.AskRunningToShow())
            std::fprintf(stderr, "peltaro: already running (its lock is held in %s), but it does not answer; "
                                 "its window is not brought forward\n",
                         QFile::encodeName(Guard.Folder()).constData());
        return 0;
    }
    // The import's converter finds its port in the folder of the lock and the show socket.
    if (!Guard.Folder().isEmpty())
        SetMessagePortFolder(QFile::encodeName(Guard.Folder()).toStdString());
    try {
        InitPaths();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/peltaro/Peltaro.png")));
        LoadImages();
        LoadData();
    } catch (...) {
        ShowApplicationError(ErrorText(std::current_exception()));
        return 1;
    }
    bool Saved = false;
    {
        TfrmQuorinexPeltaro Form;
        Guard.Listen([&Form] { Form.ShowFromOtherInstance(); });
        TQuitOnSignals QuitOnSignals(&Form);
        // A log-out through the session manager: what the shut-down writes is written now;
        // the program goes on until it is told to end.
        const auto SessionSave = QObject::connect(qApp, &QGuiApplication::commitDataRequest, &Form, [&Form] {
            Form.OptionsPage->FormClose();
            PrintFailures(RunSteps({&UpdateAutoStart, &SaveSoundList, &SaveConfigures}));
        });
        Form.show();
        // The X server ended under the program (a log-out can end it first): the program
        // ends as at a log-out's signal, with the options taken from their page as a close
        // takes them, and with no window touched and no box, as there is no display.
        TOnDisplayGone OnDisplayGone([&Form, &Guard] {
            if (frmImport)
                frmImport->EndConverterAtOnce();
            Guard.StopListening();
            Form.OptionsPage->FormClose();
            const QStringList Failures = ShutDownSteps();
            PrintFailures(Failures);
            std::fflush(nullptr);
            ::_exit(Failures.isEmpty() ? 0 : 1);
        });
        QApplication::exec();
        // The shut-down's error box runs a loop of its own: nothing may act in it.
        OnDisplayGone.Stop();
        QObject::disconnect(SessionSave);
        QuitOnSignals.Stop();
        Guard.StopListening();
        Form.StopForShutDown();
        Saved = ShutDown();
    }
    return Saved ? 0 : 1;
}

} // namespace peltaro
