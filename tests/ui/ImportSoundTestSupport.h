#pragma once
// What the import and Options tab tests share: the program's folders in a private
// home with the real Resource folder and drumelin beside the tests' build, sources
// made by the ffmpeg command, message boxes answered by the test, and the open-file
// dialog driven as a person would.

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Functions.h"
#include "ImageResource.h"
#include "ImportSound.h"
#include "SharedState.h"
#include "TestEnv.h"
#include "TickPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include <sys/wait.h>

namespace importtest {

inline QString BinDir() { return QStringLiteral(PELTARO_BIN_DIR "/"); }

// The program as an import finds it, and so its converter: Folder's "peltaro", the path it
// started from, with the system naming no file now (a test that moves the folder points
// ProgramLink at a link of its own).
inline void ProgramIn(const QString &Folder)
{
    peltaro::AppPath = Folder;
    peltaro::ExeName = Folder + QStringLiteral("peltaro");
    peltaro::ProgramLink.clear();
}

inline bool Ffmpeg(const QStringList &Arguments)
{
    QProcess Process;
    Process.setProgram(QStringLiteral("ffmpeg"));
    Process.setArguments(QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                     QStringLiteral("-y")} +
                         Arguments);
    Process.setStandardInputFile(QProcess::nullDevice());
    Process.start();
    return Process.waitForFinished(60000) && Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
}

// Sources made once for the whole test program: a one-second MP3 tone and a short
// WAV tone small enough to pass through a pipe's buffer in one write.
inline const QTemporaryDir &SourceDir()
{
    static QTemporaryDir Dir;
    return Dir;
}

inline QString MasterMp3()
{
    static const QString Path = [] {
        const QString P = SourceDir().path() + QStringLiteral("/tone.mp3");
        EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2",
                            "-c:a", "libmp3lame", "-f", "mp3", P}));
        return P;
    }();
    return Path;
}

inline QByteArray SmallWavBytes()
{
    static const QByteArray Bytes = [] {
        const QString P = SourceDir().path() + QStringLiteral("/small.wav");
        EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=0.3", "-ac", "2",
                            "-c:a", "pcm_s16le", P}));
        QFile File(P);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }();
    return Bytes;
}

inline QByteArray ReadAll(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

inline void WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
    ASSERT_EQ(File.write(Bytes), Bytes.size());
}

// A WAV file as drumelin finishes it: the RIFF size agrees with the length, and
// it holds sample data.
inline bool IsConvertedWav(const QByteArray &File)
{
    if (File.size() <= 46 || !File.startsWith("RIFF") || File.mid(8, 4) != "WAVE")
        return false;
    const auto Riff = qFromLittleEndian<quint32>(File.constData() + 4);
    return Riff == static_cast<quint32>(File.size() - 8);
}

// Runs the event loop until Done holds or Ms have passed; gives Done().
inline bool ProcessUntil(const std::function<bool()> &Done, int Ms)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!Done() && Clock.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// Once the window that Match accepts is the active modal one, Action runs on it,
// inside that window's own modal loop.
inline void WhenModal(const std::function<bool(QWidget *)> &Match, const std::function<void(QWidget *)> &Action,
                      int TriesLeft = 1000)
{
    QTimer::singleShot(10, qApp, [=] {
        QWidget *Modal = QApplication::activeModalWidget();
        if (Modal && Match(Modal)) {
            Action(Modal);
            return;
        }
        if (TriesLeft > 0)
            WhenModal(Match, Action, TriesLeft - 1);
        else
            ADD_FAILURE() << "the expected modal window never came";
    });
}

inline bool IsFileDialog(QWidget *W) { return qobject_cast<QFileDialog *>(W) != nullptr; }
inline bool IsImportDialog(QWidget *W) { return dynamic_cast<peltaro::TfrmImport *>(W) != nullptr; }

// The user types Path into the open-file dialog's name field and opens it.
inline void PickFile(const QString &Path)
{
    WhenModal(IsFileDialog, [Path](QWidget *W) {
        auto *Dialog = static_cast<QFileDialog *>(W);
        auto *Name = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(Name, nullptr);
        Name->setText(Path);
        static_cast<QDialog *>(Dialog)->accept();  // as Open does
        if (Dialog->isVisible()) {
            ADD_FAILURE() << "the open-file dialog refused " << Path.toStdString();
            Dialog->reject();
        }
    });
}

// True when this process has no child left, running or unreaped.
inline bool NoChildLeft()
{
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

struct TBox {
    QString Text;
    peltaro::UINT Flags = 0;
};

// Counts every show of an import dialog, and keeps what the last one showed and ended with
// as it closed.
class TImportWatch : public QObject {
public:
    TImportWatch() { qApp->installEventFilter(this); }
    ~TImportWatch() override { qApp->removeEventFilter(this); }
    TImportWatch(const TImportWatch &) = delete;
    TImportWatch &operator=(const TImportWatch &) = delete;
    int Count = 0;
    QString Label;
    int BarMaximum = -1;
    // The result as the dialog closed: a message handled after that cannot change what it showed.
    int Outcome = -1;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *Dialog = dynamic_cast<peltaro::TfrmImport *>(Watched);
        if (Dialog && Event->type() == QEvent::Show)
            ++Count;
        if (Dialog && Event->type() == QEvent::Hide) {
            Label = Dialog->Label1->text();
            BarMaximum = Dialog->ProgressBar1->maximum();
            Outcome = Dialog->Success();
        }
        return false;
    }
};

// The program's folders in a private home; drumelin and the Resource folder are the
// build's own. Boxes are recorded and answered by Answer (Yes unless told).
class UiFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = {peltaro::ExeName, peltaro::AppPath, peltaro::ResourcePath, peltaro::DataPath, peltaro::ProgramLink};
        ProgramIn(BinDir());
        peltaro::ResourcePath = BinDir() + QStringLiteral("Resource/");
        peltaro::DataPath = Home.Documents() + QStringLiteral("/Quorinex Peltaro/");
        ASSERT_TRUE(QDir().mkpath(peltaro::DataPath));
        if (!peltaro::ImageSoundPlay)
            peltaro::LoadImages();  // kept for the whole run, as in the program
        ResetSharedState();
        peltaro::SetMsgBoxHook([this](const QString &Text, peltaro::UINT Flags) {
            Boxes.push_back({Text, Flags});
            return Answer ? Answer(Text) : peltaro::IDYES;
        });
    }
    void TearDown() override
    {
        // The paths go back as they were: a later test that finds the sounds through the
        // running program would otherwise look beside a program that is not running.
        peltaro::ExeName = Saved.ExeName;
        peltaro::AppPath = Saved.AppPath;
        peltaro::ResourcePath = Saved.ResourcePath;
        peltaro::DataPath = Saved.DataPath;
        peltaro::ProgramLink = Saved.ProgramLink;
        peltaro::SetMsgBoxHook({});
        ResetSharedState();
    }

    // A copy of the one-second tone under FileName, in a folder of its own.
    QString Source(const QString &FileName)
    {
        const QString Dir = Home.Path() + QStringLiteral("/sources/");
        QDir().mkpath(Dir);
        QFile::remove(Dir + FileName);
        EXPECT_TRUE(QFile::copy(MasterMp3(), Dir + FileName));
        return Dir + FileName;
    }

    QStringList SoundNames() const
    {
        QStringList Names;
        for (int I = 0; I < peltaro::SoundList.Count(); ++I)
            Names << peltaro::SoundList[I];
        return Names;
    }

    TestHome Home;
    std::vector<TBox> Boxes;
    std::function<int(const QString &Text)> Answer;

private:
    struct {
        QString ExeName, AppPath, ResourcePath, DataPath, ProgramLink;
    } Saved;
};

} // namespace importtest
