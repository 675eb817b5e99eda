// The sound import end to end: the open-file dialog, the real drumelin started from
// beside the program (or a stand-in where a converter must end as the real one only does when
// something goes wrong), the progress dialog and what the import leaves in the sound
// list, the combo box and the data folder.
#include "ImportSoundTestSupport.h"

#include "ConverterMessages.h"
#include "Editor.h"
#include "MessagePortClient.h"
#include "MessageWindow.h"
#include "ProcessEndWatch.h"
#include "SignalProcess.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace peltaro;
using namespace importtest;

namespace {

// A source the converter reads through a named pipe: it waits in its first read
// until the test feeds it, so the import dialog stays open as long as the test needs.
class TPipeSource {
public:
    explicit TPipeSource(const QString &Path) : FPath(Path)
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
        // Read-write, so that neither side's open waits for the other.
        FFd = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(FFd, 0);
    }
    ~TPipeSource() { Close(); }
    TPipeSource(const TPipeSource &) = delete;
    TPipeSource &operator=(const TPipeSource &) = delete;

    // Writes everything the reader gets and ends the stream.
    void Feed(const QByteArray &Bytes)
    {
        ASSERT_LE(Bytes.size(), 65536) << "must fit the pipe's buffer";
        EXPECT_EQ(::write(FFd, Bytes.constData(), static_cast<size_t>(Bytes.size())), Bytes.size());
        // A pipe that nobody holds open loses what it holds: the end stays open until
        // the converter has read everything.
        EXPECT_TRUE(ProcessUntil([this] {
            int Left = 0;
            return ::ioctl(FFd, FIONREAD, &Left) == 0 && Left == 0;
        }, 60000));
        Close();
    }
    // Writes Bytes as the reader takes them and keeps the stream open: the reader
    // converts them, then waits for more.
    void FeedPart(const QByteArray &Bytes)
    {
        qsizetype Sent = 0;
        EXPECT_TRUE(ProcessUntil([&] {
            const ssize_t Wrote = ::write(FFd, Bytes.constData() + Sent, static_cast<size_t>(Bytes.size() - Sent));
            if (Wrote > 0)
                Sent += Wrote;
            return Sent == Bytes.size();
        }, 60000));
    }
    const QString &Path() const { return FPath; }

private:
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    QString FPath;
    int FFd = -1;
};

// The starts of long tones, enough for the converter to take in, write samples and report
// progress, and far from the end it then waits for. Through a pipe the FLAC stream tells
// its length, so the converter announces the size; the WAV stream does not.
QByteArray LongToneStart(const char *Format)
{
    const QString P = SourceDir().path() + QStringLiteral("/long.") + QLatin1String(Format);
    if (!QFile::exists(P)) {
        EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=60", "-ac", "2",
                            "-c:a", qstrcmp(Format, "flac") == 0 ? "flac" : "pcm_s16le", P}));
    }
    return ReadAll(P).left(400000);
}

// The converter the import started: the child of this process named drumelin.
pid_t ConverterPid()
{
    for (const QString &Entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool IsPid = false;
        const int Pid = Entry.toInt(&IsPid);
        if (!IsPid)
            continue;
        // "pid (name) state ppid ..."; the name may hold blanks and parentheses.
        const QByteArray Stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(Pid));
        const qsizetype Open = Stat.indexOf('(');
        const qsizetype Close = Stat.lastIndexOf(')');
        if (Open < 0 || Close < Open)
            continue;
        const QList<QByteArray> Rest = Stat.mid(Close + 2).split(' ');
        if (Stat.mid(Open + 1, Close - Open - 1) == "drumelin" && Rest.size() > 1 && Rest[1].toInt() == ::getpid())
            return Pid;
    }
    return 0;
}

// A folder whose drumelin is the tests' stand-in converter, for the program to be in.
QString StandInFolder(const QString &Home)
{
    const QString Folder = Home + QStringLiteral("/stand-in/");
    QDir().mkpath(Folder);
    QFile::link(QStringLiteral(PELTARO_CONVERTER_STAND_IN), Folder + QStringLiteral("drumelin"));
    return Folder;
}

// A converter built with the address sanitizer catches SIGSEGV and exits; while this
// lives, the converters started die of it, as a release build does.
class TSegvKills {
public:
    TSegvKills() : FBefore(qgetenv("ASAN_OPTIONS")) { qputenv("ASAN_OPTIONS", FBefore + ":handle_segv=0"); }
    ~TSegvKills() { qputenv("ASAN_OPTIONS", FBefore); }
    TSegvKills(const TSegvKills &) = delete;
    TSegvKills &operator=(const TSegvKills &) = delete;

private:
    QByteArray FBefore;
};

// While this lives, every import dialog is refused a pidfd, as on a kernel before 5.3 or
// in a sandbox, and has to look at its converter by the clock; Asked counts the refusals,
// so a test sees that the seam was taken.
class TNoPidFd {
public:
    TNoPidFd()
    {
        SetPidFdOpenHook([this](pid_t) {
            ++Asked;
            errno = ENOSYS;
            return -1;
        });
    }
    ~TNoPidFd() { SetPidFdOpenHook({}); }
    TNoPidFd(const TNoPidFd &) = delete;
    TNoPidFd &operator=(const TNoPidFd &) = delete;
    int Asked = 0;
};

class ImportSoundTest : public UiFolders {
protected:
    void SetUp() override
    {
        UiFolders::SetUp();
        ResetCombo();
        ASSERT_TRUE(NoChildLeft());
        // An import dialog that never closes fails the test instead of hanging it.
        Watchdog.setInterval(1000);
        QObject::connect(&Watchdog, &QTimer::timeout, [this] {
            OpenSeconds = frmImport && frmImport->isVisible() ? OpenSeconds + 1 : 0;
            if (OpenSeconds > 30) {
                ADD_FAILURE() << "the import dialog stayed open";
                frmImport->done(QDialog::Rejected);
            }
        });
        Watchdog.start();
    }

    void ResetCombo()
    {
        Combo.clear();
        for (int I = 0; I < SoundList.Count(); ++I)
            Combo.addItem(SoundList[I]);
        Combo.setCurrentIndex(0);
    }

    void SetSounds(const QStringList &Imported)
    {
        SoundList.Clear();
        SoundList.Add(QStringLiteral("Default(1)"));
        SoundList.Add(QStringLiteral("Default(2)"));
        for (const QString &Name : Imported)
            SoundList.Add(Name);
        ResetCombo();
    }

    QStringList DataFiles() const
    {
        QStringList Files = QDir(DataPath).entryList(QDir::Files);
        Files.sort();
        return Files;
    }

    QComboBox Combo;
    TImportWatch Shows;
    QTimer Watchdog;
    int OpenSeconds = 0;
};

TEST_F(ImportSoundTest, NewSoundIsConvertedAddedAndSelected)
{
    struct Case {
        const char *File;
        const char *Name;
    };
    // The name is the file's name without its last extension; the letter case of an
    // extension does not matter.
    for (const Case C : {Case{"Ding.mp3", "Ding"}, Case{"a.b.mp3", "a.b"}, Case{"SONG.MP3", "SONG"},
                         Case{"Bell tone", "Bell tone"}}) {
        SCOPED_TRACE(C.File);
        const int Before = SoundList.Count();
        const int ShowsBefore = Shows.Count;
        PickFile(Source(QString::fromUtf8(C.File)));
        ImportSoundFile(nullptr, &Combo);

        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text.toStdString();
        ASSERT_EQ(SoundList.Count(), Before + 1);
        EXPECT_EQ(SoundList[Before], QString::fromUtf8(C.Name));
        EXPECT_EQ(Combo.count(), Before + 1);
        EXPECT_EQ(Combo.currentIndex(), Before);
        EXPECT_EQ(Combo.currentText(), QString::fromUtf8(C.Name));
        EXPECT_TRUE(IsConvertedWav(ReadAll(DataPath + QString::fromUtf8(C.Name) + QStringLiteral(".wav"))));
        EXPECT_EQ(Shows.Count, ShowsBefore + 1);
        EXPECT_TRUE(NoChildLeft()) << "the converter is ended and reaped";
    }
}

TEST_F(ImportSoundTest, ExistingNameAsksAndReplacesOnlyThatSoundsFile)
{
    struct Case {
        const char *File;
        const char *Entry;  // the existing sound it names
        int Answer;
    };
    const Case Cases[] = {
        {"song.mp3", "Song", IDYES},               // another letter case names the same sound
        {"Song.mp3", "Song", IDNO},                // anything but Yes changes nothing
        {"default(1).mp3", "Default(1)", IDYES},   // a built-in sound's name
        {"tmp.mp3", "tmp", IDYES},                 // its own file is the usual temporary one
        {"TMP.mp3", "tmp", IDYES},
        {"SONG.mp3", "Song", IDYES},               // with a sound named tmp in the list
    };
    const QByteArray OldSong = "old Song";
    const QByteArray OldTmp = "old tmp";
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::string(C.File) + (C.Answer == IDYES ? " Yes" : " No"));
        for (const QString &F : DataFiles())
            QFile::remove(DataPath + F);
        SetSounds({QStringLiteral("Song"), QStringLiteral("tmp")});
        WriteAll(DataPath + QStringLiteral("Song.wav"), OldSong);
        WriteAll(DataPath + QStringLiteral("tmp.wav"), OldTmp);
        Boxes.clear();
        Answer = [&C](const QString &) { return C.Answer; };
        const QStringList NamesBefore = SoundNames();
        const int ShowsBefore = Shows.Count;

        PickFile(Source(QString::fromUtf8(C.File)));
        ImportSoundFile(nullptr, &Combo);

        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Overwrite?"));
        EXPECT_EQ(Boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
        EXPECT_EQ(SoundNames(), NamesBefore) << "a replacement never changes the list";
        EXPECT_EQ(Combo.count(), NamesBefore.size());
        EXPECT_TRUE(NoChildLeft());
        const QString Entry = QString::fromUtf8(C.Entry);
        if (C.Answer != IDYES) {
            EXPECT_EQ(Shows.Count, ShowsBefore) << "no conversion starts";
            EXPECT_EQ(Combo.currentIndex(), 0);
            EXPECT_EQ(ReadAll(DataPath + QStringLiteral("Song.wav")), OldSong);
            EXPECT_EQ(DataFiles(), (QStringList{QStringLiteral("Song.wav"), QStringLiteral("tmp.wav")}));
            continue;
        }
        EXPECT_EQ(Shows.Count, ShowsBefore + 1);
        EXPECT_EQ(Combo.currentIndex(), NamesBefore.indexOf(Entry));
        // The file the player reads for that sound is the converted one ...
        EXPECT_TRUE(IsConvertedWav(ReadAll(DataPath + Entry + QStringLiteral(".wav"))));
        // ... and every other sound keeps its own.
        if (Entry != QStringLiteral("Song")) {
            EXPECT_EQ(ReadAll(DataPath + QStringLiteral("Song.wav")), OldSong);
        }
        if (Entry != QStringLiteral("tmp")) {
            EXPECT_EQ(ReadAll(DataPath + QStringLiteral("tmp.wav")), OldTmp);
        }
        QStringList Expected{QStringLiteral("Song.wav"), QStringLiteral("tmp.wav")};
        if (Entry == QStringLiteral("Default(1)"))
            Expected << QStringLiteral("Default(1).wav");
        Expected.sort();
        EXPECT_EQ(DataFiles(), Expected) << "no temporary file is left";
    }
}

TEST_F(ImportSoundTest, TheEditorsImportSelectsTheSoundAndLeavesOkAsItWas)
{
    // An existing alarm opened unchanged: the sound an import through "..." selects is
    // the program's selection, not a change of the user's, so OK stays disabled.
    SetSounds({});
    TPeltaro Stored;
    Stored.m_Name = QStringLiteral("Tea");
    Stored.m_Repeat = rmEveryDay;
    Stored.m_Sound = Stored.m_Text = true;
    Stored.m_SoundIndex = 0;
    Stored.m_SoundVolume = 100;
    TfrmEdit Editor(nullptr);
    Editor.InitForm(Stored);
    Editor.show();
    ASSERT_FALSE(Editor.btnOK->isEnabled());

    PickFile(Source(QStringLiteral("Gong.mp3")));
    QTest::mouseClick(Editor.btnBrowse, Qt::LeftButton);
    EXPECT_TRUE(Boxes.empty());
    ASSERT_EQ(Editor.cmbSound->count(), 3);
    EXPECT_EQ(Editor.cmbSound->currentText(), QStringLiteral("Gong")) << "the new sound is selected";
    EXPECT_FALSE(Editor.btnOK->isEnabled());

    // Replaced: its entry is selected, and OK still waits for a change.
    Editor.InitForm(Stored);  // opened afresh: sound 0 shown, OK disabled
    ASSERT_EQ(Editor.cmbSound->currentIndex(), 0);
    ASSERT_FALSE(Editor.btnOK->isEnabled());
    PickFile(Source(QStringLiteral("gong.mp3")));
    QTest::mouseClick(Editor.btnBrowse, Qt::LeftButton);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Overwrite?"));
    EXPECT_EQ(Editor.cmbSound->count(), 3);
    EXPECT_EQ(Editor.cmbSound->currentText(), QStringLiteral("Gong"));
    EXPECT_FALSE(Editor.btnOK->isEnabled());

    TPeltaro Read = Stored;
    Editor.GetInfo(Read);
    EXPECT_EQ(Read.m_SoundIndex, 2);
}

TEST_F(ImportSoundTest, TemporaryNameIsNeverASoundsOwnFile)
{
    EXPECT_EQ(ReplacementTempName(), QStringLiteral("tmp.wav"));
    SetSounds({QStringLiteral("TMP"), QStringLiteral("tmp(2)")});
    EXPECT_EQ(ReplacementTempName(), QStringLiteral("tmp(3).wav"));
}

TEST_F(ImportSoundTest, SourceTheConverterCannotUseIsReported)
{
    const QString Path = Home.Path() + QStringLiteral("/notes.mp3");
    WriteAll(Path, QByteArray("these are words, not sound\n").repeated(40));
    PickFile(Path);
    ImportSoundFile(nullptr, &Combo);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("This file is not supported:\n") + Path);
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(Shows.Count, 1) << "the dialog was shown while the converter tried";
    EXPECT_EQ(SoundList.Count(), 2);
    EXPECT_EQ(Combo.count(), 2);
    EXPECT_EQ(Combo.currentIndex(), 0);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ImportSoundTest, ConverterThatCannotStartIsReportedWithItsErrorNumber)
{
    const QString Empty = Home.Path() + QStringLiteral("/no-converter/");
    ASSERT_TRUE(QDir().mkpath(Empty));
    ProgramIn(Empty);
    PickFile(Source(QStringLiteral("Ding.mp3")));
    ImportSoundFile(nullptr, &Combo);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("An error occurred,Error=%1.").arg(ENOENT));
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(Shows.Count, 0) << "the dialog is never shown";
    EXPECT_EQ(SoundList.Count(), 2);
    EXPECT_FALSE(QFile::exists(DataPath + QStringLiteral("Ding.wav")));
}

TEST_F(ImportSoundTest, CancelAsksAbortAndYesEndsTheConverter)
{
    enum How { Button, EscKey };
    struct Case {
        How Ask;
        int Reply;
    };
    int Round = 0;
    for (const Case C : {Case{Button, IDYES}, Case{EscKey, IDYES}, Case{Button, IDNO}, Case{EscKey, IDNO}}) {
        SCOPED_TRACE(std::string(C.Ask == Button ? "Cancel button" : "Esc") + (C.Reply == IDYES ? ", Yes" : ", No"));
        Boxes.clear();
        const QString Name = QStringLiteral("Piped%1").arg(++Round);
        TPipeSource Pipe(Home.Path() + QLatin1Char('/') + Name + QStringLiteral(".wav"));
        bool StayedOpen = false;
        Answer = [&](const QString &Text) {
            if (Text == QStringLiteral("Abort?") && C.Reply == IDNO) {
                // No: the dialog and the conversion go on, until the converter finishes.
                QTimer::singleShot(300, qApp, [&] {
                    StayedOpen = frmImport && frmImport->isVisible() && frmImport->Success() == ioNone;
                    Pipe.Feed(SmallWavBytes());
                });
            }
            return C.Reply;
        };
        WhenModal(IsImportDialog, [&](QWidget *W) {
            auto *Dialog = static_cast<TfrmImport *>(W);
            if (C.Ask == Button)
                QTest::mouseClick(Dialog->Button1, Qt::LeftButton);
            else
                QTest::keyClick(Dialog, Qt::Key_Escape);
        });
        PickFile(Pipe.Path());
        const int Before = SoundList.Count();
        ImportSoundFile(nullptr, &Combo);

        ASSERT_GE(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Abort?"));
        EXPECT_EQ(Boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
        EXPECT_EQ(Boxes.size(), 1u) << "a cancel shows nothing more";
        EXPECT_TRUE(NoChildLeft()) << "the converter waiting for its source is ended";
        if (C.Reply == IDYES) {
            EXPECT_EQ(SoundList.Count(), Before);
            EXPECT_EQ(Combo.count(), Before);
        } else {
            EXPECT_TRUE(StayedOpen);
            ASSERT_EQ(SoundList.Count(), Before + 1);
            EXPECT_EQ(SoundList[Before], Name);
            EXPECT_EQ(Combo.currentIndex(), Before);
            EXPECT_TRUE(IsConvertedWav(ReadAll(DataPath + Name + QStringLiteral(".wav"))));
        }
    }
}

TEST_F(ImportSoundTest, FinalMessageWhileAbortIsOpenDecidesOnceAnswered)
{
    struct Case {
        bool GoodSource;
        int Reply;
    };
    int Round = 0;
    for (const Case C : {Case{true, IDYES}, Case{true, IDNO}, Case{false, IDYES}, Case{false, IDNO}}) {
        SCOPED_TRACE(std::string(C.GoodSource ? "converted" : "failed") + (C.Reply == IDYES ? ", Yes" : ", No"));
        Boxes.clear();
        const QString Name = QStringLiteral("Late%1").arg(++Round);
        TPipeSource Pipe(Home.Path() + QLatin1Char('/') + Name + QStringLiteral(".wav"));
        bool HeardWhileAsking = false;
        bool OpenWhileAsking = false;
        Answer = [&](const QString &Text) {
            if (Text != QStringLiteral("Abort?"))
                return IDOK;
            Pipe.Feed(C.GoodSource ? SmallWavBytes() : QByteArray(4000, 'x'));
            HeardWhileAsking = ProcessUntil([] { return frmImport && frmImport->Success() != ioNone; }, 60000);
            ProcessUntil([] { return false; }, 100);
            OpenWhileAsking = frmImport && frmImport->isVisible();
            return C.Reply;
        };
        WhenModal(IsImportDialog, [](QWidget *W) { QTest::mouseClick(static_cast<TfrmImport *>(W)->Button1, Qt::LeftButton); });
        PickFile(Pipe.Path());
        const int Before = SoundList.Count();
        ImportSoundFile(nullptr, &Combo);

        EXPECT_TRUE(HeardWhileAsking);
        EXPECT_TRUE(OpenWhileAsking) << "the dialog waits for the answer";
        EXPECT_TRUE(NoChildLeft());
        if (C.GoodSource) {
            EXPECT_EQ(Boxes.size(), 1u);
            ASSERT_EQ(SoundList.Count(), Before + 1) << "converted, whatever the answer";
            EXPECT_EQ(SoundList[Before], Name);
            EXPECT_EQ(Combo.currentIndex(), Before);
        } else {
            ASSERT_EQ(Boxes.size(), 2u);
            EXPECT_EQ(Boxes[1].Text, QStringLiteral("This file is not supported:\n") + Pipe.Path());
            EXPECT_EQ(SoundList.Count(), Before);
        }
    }
}

TEST_F(ImportSoundTest, ConverterThatEndsWithoutItsFinalMessageFailsTheImport)
{
    struct Case {
        const char *What;
        int Signal;          // sent to the real converter, or 0 for the stand-in
        bool Bar;            // the size was announced: the bar runs, else the marquee
        const char *Steps;   // the stand-in's
        const char *Label;   // as the dialog closed, or null for any
        bool NoPidFd = false;  // the end is found by looking at the converter by the clock
    };
    const Case Cases[] = {
        {"SIGSEGV while the bar runs", SIGSEGV, true, nullptr, nullptr},
        {"SIGKILL while the bar runs", SIGKILL, true, nullptr, nullptr},
        {"SIGSEGV while the marquee runs", SIGSEGV, false, nullptr, nullptr},
        {"SIGKILL while the marquee runs", SIGKILL, false, nullptr, nullptr},
        // What it posted before it ended is shown before the failure.
        {"exits after a progress message", 0, true, "post 1025 4000\npost 1026 2500\ntarget partly\nexit 0\n",
         "2500 bytes"},
        {"exits having posted nothing", 0, false, "target partly\nexit 3\n", "0 bytes"},
        {"no pidfd, SIGKILL while the bar runs", SIGKILL, true, nullptr, nullptr, true},
        {"no pidfd, SIGKILL while the marquee runs", SIGKILL, false, nullptr, nullptr, true},
        {"no pidfd, exits after a progress message", 0, true,
         "post 1025 4000\npost 1026 2500\ntarget partly\nexit 0\n", "2500 bytes", true},
        {"no pidfd, exits having posted nothing", 0, false, "target partly\nexit 3\n", "0 bytes", true},
    };
    const TSegvKills SegvKills;
    const QString RealConverter = BinDir();
    int Round = 0;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.What);
        Boxes.clear();
        const QString Name = QStringLiteral("Ended%1").arg(++Round);
        const QString Target = DataPath + Name + QStringLiteral(".wav");
        std::unique_ptr<TPipeSource> Pipe;
        QString Path;
        if (C.Signal != 0) {
            ProgramIn(RealConverter);
            const char *Format = C.Bar ? "flac" : "wav";
            Pipe = std::make_unique<TPipeSource>(Home.Path() + QLatin1Char('/') + Name + QLatin1Char('.') +
                                                 QLatin1String(Format));
            Path = Pipe->Path();
            WhenModal(IsImportDialog, [&, Format](QWidget *W) {
                auto *Dialog = static_cast<TfrmImport *>(W);
                Pipe->FeedPart(LongToneStart(Format));
                EXPECT_TRUE(ProcessUntil([Dialog] { return Dialog->Label1->text() != QStringLiteral("0 bytes"); },
                                         60000)) << "the converter writes";
                EXPECT_EQ(Dialog->ProgressBar1->maximum() > 0, C.Bar);
                if (C.Bar) {
                    EXPECT_GT(Dialog->ProgressBar1->value(), 0);
                }
                ASSERT_TRUE(SendSignal(ConverterPid(), C.Signal, "the converter"));
            });
        } else {
            ProgramIn(StandInFolder(Home.Path()));
            Path = Home.Path() + QLatin1Char('/') + Name + QStringLiteral(".mp3");
            WriteAll(Path, C.Steps);
        }
        TImportWatch Closes;
        std::optional<TNoPidFd> NoPidFd;
        if (C.NoPidFd)
            NoPidFd.emplace();
        const int Before = SoundList.Count();
        PickFile(Path);
        ImportSoundFile(nullptr, &Combo);

        if (NoPidFd) {
            EXPECT_EQ(NoPidFd->Asked, 1) << "the import asked for a pidfd and was refused";
        }
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("This file is not supported:\n") + Path);
        EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
        EXPECT_TRUE(NoChildLeft()) << "no converter, and no zombie";
        EXPECT_EQ(SoundList.Count(), Before);
        EXPECT_EQ(Combo.count(), Before);
        EXPECT_EQ(Combo.currentIndex(), 0);
        EXPECT_EQ(Closes.BarMaximum > 0, C.Bar);
        if (C.Label) {
            EXPECT_EQ(Closes.Label, QString::fromUtf8(C.Label));
        }
        if (!C.Steps) {
            EXPECT_FALSE(IsConvertedWav(ReadAll(Target)));
        } else {
            EXPECT_EQ(ReadAll(Target), "partly") << "a failed conversion's file is left as it is";
        }
    }
}

TEST_F(ImportSoundTest, TheConverterIsFoundBesideTheProgramAfterItsFolderWasMoved)
{
    // Started from one folder, which was moved while the program ran: the system names the
    // program's file at the new place, and the converter is beside it there.
    const QString Started = Home.Path() + QStringLiteral("/app/");
    const QString Moved = Home.Path() + QStringLiteral("/moved app/");
    ASSERT_TRUE(QDir().mkpath(Started));
    ASSERT_TRUE(QFile::link(BinDir() + QStringLiteral("drumelin"), Started + QStringLiteral("drumelin")));
    WriteAll(Started + QStringLiteral("peltaro"), "the program");
    ProgramIn(Started);
    ASSERT_TRUE(QDir().rename(Home.Path() + QStringLiteral("/app"), Home.Path() + QStringLiteral("/moved app")));
    const QString Link = Home.Path() + QStringLiteral("/exe");
    ASSERT_TRUE(QFile::link(Moved + QStringLiteral("peltaro"), Link));
    ProgramLink = Link;

    PickFile(Source(QStringLiteral("Moved.mp3")));
    ImportSoundFile(nullptr, &Combo);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text.toStdString();
    ASSERT_EQ(SoundList.Count(), 3);
    EXPECT_EQ(SoundList[2], QStringLiteral("Moved"));
    EXPECT_TRUE(IsConvertedWav(ReadAll(DataPath + QStringLiteral("Moved.wav"))));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ImportSoundTest, TheConverterPostsToThePortWhereTheProgramSettled)
{
    // The single-instance guard settled in a folder other than the runtime folder (full, say),
    // and the environment the program inherited names yet another: the converter is told
    // where the dialog's port is.
    const auto PrivateFolder = [this](const char *Name) {
        const QString Folder = Home.Path() + QLatin1Char('/') + QLatin1String(Name);
        EXPECT_TRUE(QDir().mkpath(Folder));
        EXPECT_EQ(::chmod(QFile::encodeName(Folder).constData(), 0700), 0);
        return Folder;
    };
    struct TSettled {
        TSettled(const QString &Folder, const QString &Inherited)
        {
            SetMessagePortFolder(QFile::encodeName(Folder).toStdString());
            qputenv(PORT_FOLDER_VARIABLE, QFile::encodeName(Inherited));
        }
        ~TSettled()
        {
            SetMessagePortFolder({});
            qunsetenv(PORT_FOLDER_VARIABLE);
        }
        TSettled(const TSettled &) = delete;
        TSettled &operator=(const TSettled &) = delete;
    } Settled(PrivateFolder("settled"), PrivateFolder("inherited"));

    PickFile(Source(QStringLiteral("Settled.mp3")));
    ImportSoundFile(nullptr, &Combo);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text.toStdString();
    ASSERT_EQ(SoundList.Count(), 3);
    EXPECT_EQ(SoundList[2], QStringLiteral("Settled"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ImportSoundTest, ReplacementIsConvertedBesideTheOldSoundsFile)
{
    // Were it converted over the old file, a cancel or a failure would leave the
    // sound without its sound.
    for (const bool Cancelled : {true, false}) {
        SCOPED_TRACE(Cancelled ? "cancelled" : "converter killed");
        for (const QString &F : DataFiles())
            QFile::remove(DataPath + F);
        SetSounds({QStringLiteral("Song")});
        const QByteArray OldSong = "old Song";
        WriteAll(DataPath + QStringLiteral("Song.wav"), OldSong);
        Boxes.clear();
        TPipeSource Pipe(Home.Path() + (Cancelled ? QStringLiteral("/song.wav") : QStringLiteral("/SONG.wav")));
        QByteArray SongWhileConverting;
        qint64 TempWhileConverting = 0;
        WhenModal(IsImportDialog, [&](QWidget *W) {
            auto *Dialog = static_cast<TfrmImport *>(W);
            Pipe.FeedPart(LongToneStart("wav"));
            EXPECT_TRUE(ProcessUntil([Dialog] { return Dialog->Label1->text() != QStringLiteral("0 bytes"); }, 60000));
            SongWhileConverting = ReadAll(DataPath + QStringLiteral("Song.wav"));
            TempWhileConverting = QFileInfo(DataPath + QStringLiteral("tmp.wav")).size();
            if (Cancelled)
                QTest::mouseClick(Dialog->Button1, Qt::LeftButton);
            else
                ASSERT_TRUE(SendSignal(ConverterPid(), SIGKILL, "the converter"));
        });
        PickFile(Pipe.Path());
        ImportSoundFile(nullptr, &Combo);

        EXPECT_EQ(SongWhileConverting, OldSong) << "the old file is not touched while the converter writes";
        EXPECT_GT(TempWhileConverting, 0) << "the converter writes the temporary file";
        ASSERT_EQ(Boxes.size(), 2u);
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("Overwrite?"));
        EXPECT_EQ(Boxes[1].Text, Cancelled ? QStringLiteral("Abort?")
                                           : QStringLiteral("This file is not supported:\n") + Pipe.Path());
        EXPECT_EQ(ReadAll(DataPath + QStringLiteral("Song.wav")), OldSong);
        EXPECT_EQ(DataFiles(), (QStringList{QStringLiteral("Song.wav"), QStringLiteral("tmp.wav")}))
            << "the partly written temporary file stays";
        EXPECT_EQ(SoundNames(), (QStringList{QStringLiteral("Default(1)"), QStringLiteral("Default(2)"),
                                             QStringLiteral("Song")}));
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST_F(ImportSoundTest, OpenFileDialogOffersItsThreeFiltersInAnyLetterCase)
{
    const QString Dir = Home.Path() + QStringLiteral("/choose/");
    ASSERT_TRUE(QDir().mkpath(Dir));
    for (const char *F : {"SONG.MP3", "Bell.Ogg", "Clip.MkV", "notes.txt"})
        WriteAll(Dir + QString::fromUtf8(F), "x");

    QStringList Filters;
    std::vector<QStringList> Shown;
    WhenModal(IsFileDialog, [&](QWidget *W) {
        auto *Dialog = static_cast<QFileDialog *>(W);
        Filters = Dialog->nameFilters();
        Dialog->setDirectory(Dir);
        auto *View = Dialog->findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(View, nullptr);
        auto Visible = [View] {
            QStringList Names;
            for (int R = 0; R < View->model()->rowCount(View->rootIndex()); ++R)
                Names << View->model()->index(R, 0, View->rootIndex()).data().toString();
            Names.sort();
            return Names;
        };
        for (const QString &Filter : Filters) {
            Dialog->selectNameFilter(Filter);
            ProcessUntil([&] { return !Visible().isEmpty(); }, 5000);
            ProcessUntil([] { return false; }, 100);
            Shown.push_back(Visible());
        }
        Dialog->reject();
    });
    ImportSoundFile(nullptr, &Combo);

    ASSERT_EQ(Filters.size(), 3);
    EXPECT_TRUE(Filters[0].startsWith(QStringLiteral("Audio Files (*.3ga *.669 ")));
    EXPECT_TRUE(Filters[1].startsWith(QStringLiteral("From Video Files (*.3g2 *.3gp ")));
    EXPECT_EQ(Filters[2], QStringLiteral("All Files (*.*)"));
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0], (QStringList{QStringLiteral("Bell.Ogg"), QStringLiteral("SONG.MP3")}));
    EXPECT_EQ(Shown[1], (QStringList{QStringLiteral("Bell.Ogg"), QStringLiteral("Clip.MkV")}));  // ogg is both
    EXPECT_EQ(Shown[2], (QStringList{QStringLiteral("Bell.Ogg"), QStringLiteral("Clip.MkV"),
                                     QStringLiteral("SONG.MP3"), QStringLiteral("notes.txt")}));
    // Cancelled: nothing happens.
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Shows.Count, 0);
    EXPECT_EQ(SoundList.Count(), 2);
}

class ImportDialogTest : public UiFolders {};

TEST_F(ImportDialogTest, HasItsControlsInPlaceAndSitsOnItsOwner)
{
    QWidget Owner;
    Owner.setGeometry(150, 120, 429, 501);
    Owner.show();
    TfrmImport Dialog(&Owner);
    Dialog.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Import..."));
    EXPECT_EQ(Dialog.size(), QSize(325, 76));
    EXPECT_FALSE(Dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Dialog.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Dialog.Button1->geometry(), QRect(241, 40, 75, 25));
    EXPECT_EQ(Dialog.ProgressBar1->geometry(), QRect(8, 8, 308, 17));
    EXPECT_EQ(Dialog.ProgressBar1->maximum(), 0) << "a marquee";
    EXPECT_EQ(Dialog.Label1->text(), QStringLiteral("0 bytes"));
    EXPECT_EQ(Dialog.Label1->pos(), QPoint(8, 45));
    const QPoint Offset = Dialog.frameGeometry().center() - Owner.frameGeometry().center();
    EXPECT_LE(Offset.manhattanLength(), 2) << "centred on its owner";
    EXPECT_EQ(Dialog.Success(), ioNone);
    Dialog.hide();

    // An owner dragged partly past the screen's edge: the dialog stays on the screen.
    const QRect Area = Dialog.screen()->availableGeometry();
    Owner.move(Area.right() - 100, Area.bottom() - 50);
    Dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Area.contains(Dialog.frameGeometry()));
}

TEST_F(ImportDialogTest, ProgressMessagesMoveTheBarAndTheLabel)
{
    TfrmImport Dialog(nullptr);
    struct Step {
        UINT Msg;
        WPARAM WParam;
        int Maximum;
        int Value;
        const char *Label;
    };
    const Step Steps[] = {
        {WM_CONVERTER_PROGRESS, 1000, 0, -1, "1000 bytes"},  // no size yet: the marquee runs on
        {WM_CONVERTER_TOTAL, 4000, 4000, -1, "1000 bytes"},
        {WM_CONVERTER_PROGRESS, 2500, 4000, 2500, "2500 bytes"},
        {WM_CONVERTER_PROGRESS, 4100, 4000, 4000, "4100 bytes"},  // past the announced size: full
        {WM_CONVERTER_PROGRESS, 0x80000005u, 4000, 4000, "-2147483643 bytes"},  // the count as signed 32 bits
    };
    for (const Step &S : Steps) {
        SCOPED_TRACE(S.Label);
        ASSERT_TRUE(PostMessage(Dialog.Handle(), S.Msg, S.WParam, 0));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(Dialog.ProgressBar1->maximum(), S.Maximum);
        if (S.Value >= 0) {
            EXPECT_EQ(Dialog.ProgressBar1->value(), S.Value);
        }
        EXPECT_EQ(Dialog.Label1->text(), QString::fromUtf8(S.Label));
        EXPECT_GE(Dialog.Label1->width(), Dialog.Label1->sizeHint().width()) << "the label grows with its text";
    }
    EXPECT_EQ(Dialog.Success(), ioNone);
}

// Runs the dialog's modal loop; false when it had to be closed from outside after 10 s.
bool ShowModalUntilItCloses(TfrmImport &Dialog)
{
    bool Stuck = false;
    QTimer Watchdog;
    Watchdog.setSingleShot(true);
    QObject::connect(&Watchdog, &QTimer::timeout, &Dialog, [&] {
        Stuck = true;
        Dialog.done(0);
    });
    Watchdog.start(10000);
    Dialog.ShowModal();
    return !Stuck;
}

TEST_F(ImportDialogTest, FinalMessagePostedBeforeTheModalLoopClosesItOnceItRuns)
{
    for (const auto &[Final, Outcome] : {std::pair{WM_CONVERTER_DONE, ioConverted}, std::pair{WM_CONVERTER_FAILED, ioFailed}}) {
        SCOPED_TRACE(Final);
        TfrmImport Dialog(nullptr);
        ASSERT_TRUE(PostMessage(Dialog.Handle(), WM_CONVERTER_TOTAL, 100, 0));
        ASSERT_TRUE(PostMessage(Dialog.Handle(), WM_CONVERTER_PROGRESS, 100, 0));
        ASSERT_TRUE(PostMessage(Dialog.Handle(), Final, 0, 0));
        EXPECT_TRUE(ShowModalUntilItCloses(Dialog)) << "the dialog stayed open";
        EXPECT_EQ(Dialog.Success(), Outcome);
        EXPECT_EQ(Dialog.Label1->text(), QStringLiteral("100 bytes")) << "the earlier messages were handled in order";
        EXPECT_FALSE(Dialog.isVisible());
    }
}

TEST_F(ImportDialogTest, ConverterThatHasEndedIsHeardOutBeforeItsEndCounts)
{
    // The converter has posted and ended before the dialog's loop runs, so its end and
    // its messages are both waiting when the loop looks.
    struct Case {
        const char *Steps;
        int Outcome;
        const char *Label;
    };
    const Case Cases[] = {
        {"post 1026 2500\npost 1027 0\n", ioConverted, "2500 bytes"},
        {"post 1026 2500\npost 1028 0\n", ioFailed, "2500 bytes"},
        {"post 1025 4000\npost 1026 2500\n", ioFailed, "2500 bytes"},
        {"exit 1\n", ioFailed, "0 bytes"},
    };
    const QString Steps = Home.Path() + QStringLiteral("/steps");
    for (const bool WithoutPidFd : {false, true}) {
        for (const Case &C : Cases) {
            SCOPED_TRACE(std::string(WithoutPidFd ? "no pidfd: " : "") + C.Steps);
            WriteAll(Steps, C.Steps);
            std::optional<TNoPidFd> NoPidFd;
            if (WithoutPidFd)
                NoPidFd.emplace();
            TImportWatch Closes;
            TfrmImport Dialog(nullptr);
            ASSERT_EQ(Dialog.PortError(), 0);
            const QByteArray Handle = QByteArray::number(Dialog.Handle());
            const QByteArray Source = QFile::encodeName(Steps);
            const QByteArray Target = QFile::encodeName(Home.Path() + QStringLiteral("/target.wav"));
            char *const Argv[] = {const_cast<char *>(PELTARO_CONVERTER_STAND_IN),
                                  const_cast<char *>(Handle.constData()), const_cast<char *>(Source.constData()),
                                  const_cast<char *>(Target.constData()), nullptr};
            pid_t Pid = 0;
            ASSERT_EQ(::posix_spawn(&Pid, PELTARO_CONVERTER_STAND_IN, nullptr, nullptr, Argv, environ), 0);
            siginfo_t Ended{};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(Pid), &Ended, WEXITED | WNOWAIT), 0);
            Dialog.ExpectConverter(Pid);

            EXPECT_TRUE(ShowModalUntilItCloses(Dialog)) << "the dialog stayed open";
            // What the dialog showed and ended with as it closed: a last word handled after
            // the end would still set the result, but only once the dialog had gone.
            EXPECT_EQ(Closes.Outcome, C.Outcome);
            EXPECT_EQ(Closes.Label, QString::fromUtf8(C.Label));
            EXPECT_EQ(Dialog.Success(), Closes.Outcome) << "nothing changes the result once the dialog has closed";
            if (NoPidFd) {
                EXPECT_EQ(NoPidFd->Asked, 1);
            }
            EXPECT_EQ(::waitpid(Pid, nullptr, 0), Pid) << "the dialog leaves the reaping to the import";
        }
    }
}

} // namespace
