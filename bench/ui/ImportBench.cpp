// An import of a 300-second MP3 through the import dialog, against drumelin run alone
// on the same file, alternately in the same run. The dialog's share is its process
// start, its message port and modal loop, and taking the file: the ratio of the
// medians should stay at or below 1.1.
#include "AlarmTypes.h"
#include "Functions.h"
#include "ImportSound.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace peltaro;

namespace {

struct TBenchFolders {
    QTemporaryDir Root;
    QString Source;
    bool Ready = false;

    TBenchFolders()
    {
        // The message ports and the data folder live in this run's own folders.
        const QString Runtime = Root.path() + QStringLiteral("/runtime");
        QDir().mkpath(Runtime);
        QFile::setPermissions(Runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", Runtime.toLocal8Bit());
        AppPath = QStringLiteral(PELTARO_BIN_DIR "/");
        // The import starts the converter beside the program, which is not this benchmark.
        ExeName = AppPath + QStringLiteral("peltaro");
        ProgramLink.clear();
        ResourcePath = AppPath + QStringLiteral("Resource/");
        DataPath = Root.path() + QStringLiteral("/data/");
        QDir().mkpath(DataPath);

        Source = Root.path() + QStringLiteral("/Long tone.mp3");
        QProcess Ffmpeg;
        Ffmpeg.setStandardInputFile(QProcess::nullDevice());
        Ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000:duration=300", "-f", "lavfi", "-i",
                      "sine=frequency=660:sample_rate=48000:duration=300", "-filter_complex",
                      "[0][1]amerge=inputs=2", "-c:a", "libmp3lame", "-b:a", "192k", Source});
        Ready = Ffmpeg.waitForFinished(600000) && Ffmpeg.exitCode() == 0;
    }
};

TBenchFolders &Folders()
{
    static TBenchFolders Instance;
    return Instance;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// drumelin on its own, told of no window: it posts to nobody.
double RunAlone(const QString &Source, const QString &Target)
{
    const QByteArray Program = QFile::encodeName(AppPath + QStringLiteral("drumelin"));
    const QByteArray From = QFile::encodeName(Source);
    const QByteArray To = QFile::encodeName(Target);
    char Zero[] = "0";
    char *const Argv[] = {const_cast<char *>(Program.constData()), Zero, const_cast<char *>(From.constData()),
                          const_cast<char *>(To.constData()), nullptr};
    QFile::remove(Target);  // as the import's target, which is new each time
    QElapsedTimer Clock;
    Clock.start();
    pid_t Pid = 0;
    if (posix_spawn(&Pid, Program.constData(), nullptr, nullptr, Argv, environ) != 0)
        return -1;
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    return static_cast<double>(Clock.nsecsElapsed()) / 1e9;
}

// The whole import as the user starts it, the file picked at once in the open-file dialog.
double RunImport(const QString &Source, QComboBox &Combo)
{
    SoundList.Clear();
    SoundList.Add(QStringLiteral("Default(1)"));
    SoundList.Add(QStringLiteral("Default(2)"));
    Combo.clear();
    Combo.addItems({SoundList[0], SoundList[1]});
    QFile::remove(DataPath + QStringLiteral("Long tone.wav"));
    QTimer::singleShot(0, qApp, [Source] {
        auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!Dialog)
            return;
        if (auto *Name = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            Name->setText(Source);
        static_cast<QDialog *>(Dialog)->accept();
        if (Dialog->isVisible())
            Dialog->reject();  // counted as a failed run
    });
    QElapsedTimer Clock;
    Clock.start();
    ImportSoundFile(nullptr, &Combo);
    const double Seconds = static_cast<double>(Clock.nsecsElapsed()) / 1e9;
    return SoundList.Count() == 3 ? Seconds : -1;
}

void BM_Import300sMp3VersusDrumelinAlone(benchmark::State &State)
{
    TBenchFolders &F = Folders();
    if (!F.Ready) {
        State.SkipWithError("the source could not be made");
        return;
    }
    int Boxes = 0;
    SetMsgBoxHook([&Boxes](const QString &, UINT) {
        ++Boxes;
        return IDOK;
    });
    QComboBox Combo;
    std::vector<double> Alone, Import;
    for (auto _ : State) {
        const double A = RunAlone(F.Source, DataPath + QStringLiteral("alone.wav"));
        const double I = RunImport(F.Source, Combo);
        if (A < 0 || I < 0 || Boxes != 0) {
            State.SkipWithError("a run failed");
            break;
        }
        Alone.push_back(A);
        Import.push_back(I);
        State.SetIterationTime(I);
    }
    SetMsgBoxHook({});
    if (Alone.empty())
        return;
    State.counters["alone_s"] = Median(Alone);
    State.counters["import_s"] = Median(Import);
    State.counters["ratio"] = Median(Import) / Median(Alone);
}

} // namespace

BENCHMARK(BM_Import300sMp3VersusDrumelinAlone)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
