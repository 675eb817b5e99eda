// The program's entry and shut-down, run as a separate process from a folder of its own.
#include "FullFolderCases.h"
#include "ImportSoundTestSupport.h"
#include "Main.h"
#include "SignalProcess.h"
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// A program folder like an installed one: the program and its Resource folder, less
// the files a test leaves out.
class ProgramFolder {
public:
    explicit ProgramFolder(const QStringList &Missing = {})
    {
        const QString Resource = FDir.filePath(QStringLiteral("Resource"));
        QDir().mkpath(Resource);
        const QDir Source(QStringLiteral(PELTARO_RESOURCE_DIR));
        for (const QString &Name : Source.entryList(QDir::Files))
            if (!Missing.contains(Name))
                QFile::copy(Source.filePath(Name), Resource + QLatin1Char('/') + Name);
        // A hard link where it can be made: the probe is large in a sanitizer build.
        const auto Place = [](const QString &From, const QString &To) {
            if (::link(From.toLocal8Bit().constData(), To.toLocal8Bit().constData()) != 0)
                QFile::copy(From, To);
        };
        Place(QStringLiteral(PELTARO_ENTRY_PROBE), Program());
        Place(QStringLiteral(PELTARO_BIN_DIR "/drumelin"), Converter());
    }
    QString Program() const { return FDir.filePath(QStringLiteral("peltaro")); }
    QString Converter() const { return FDir.filePath(QStringLiteral("drumelin")); }
    QString Resource() const { return FDir.filePath(QStringLiteral("Resource")); }

private:
    QTemporaryDir FDir;
};

// The processes running the program file Path, or a file that was at that path;
// with Kill set, they are killed too.
int ProcessesOf(const QString &Path, bool Kill = false)
{
    int Count = 0;
    QDirIterator Proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (Proc.hasNext()) {
        const QString Dir = Proc.next();
        const QString Exe = QFileInfo(Dir + QStringLiteral("/exe")).symLinkTarget();
        if (Exe != Path && Exe != Path + QStringLiteral(" (deleted)"))
            continue;
        ++Count;
        if (Kill)
            SendSignal(static_cast<pid_t>(QFileInfo(Dir).fileName().toInt()), SIGKILL);  // it may end meanwhile
    }
    return Count;
}

class Entry : public ::testing::Test {
protected:
    QString DataFile(const QString &Name) const { return Home.Documents() + "/Quorinex Peltaro/" + Name; }

    void Start(QProcess &Process, const ProgramFolder &Folder, const QStringList &Arguments = {},
               const QProcessEnvironment &Extra = {})
    {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        for (const QString &Key : Extra.keys())
            Env.insert(Key, Extra.value(Key));
        Process.setProcessEnvironment(Env);
        Process.setProgram(Folder.Program());
        Process.setArguments(Arguments);
        Process.setReadChannel(QProcess::StandardError);
        Process.start();
        ASSERT_TRUE(Process.waitForStarted(10000));
    }

    // Starts the program with the import of Source open in its dialog, as from Options,
    // and waits for its window to run; what it wrote on stderr is in Seen.
    ::testing::AssertionResult StartImporting(QProcess &Process, const ProgramFolder &Folder, const QString &Source,
                                              QProcessEnvironment Extra, QString &Seen)
    {
        Extra.insert(QStringLiteral("PROBE_OPEN"), QStringLiteral("import"));
        Extra.insert(QStringLiteral("PROBE_SOURCE"), Source);
        Start(Process, Folder, {}, Extra);
        if (!WaitForLine(Process, QStringLiteral("running"), Seen))
            return ::testing::AssertionFailure() << "no window ran: " << Seen.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Runs to its end; its exit code and what it wrote on stderr.
    std::pair<int, QString> Run(const ProgramFolder &Folder, const QStringList &Arguments = {})
    {
        QProcess Process;
        Start(Process, Folder, Arguments);
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardError())};
    }

    // Starts the program, sends SIGTERM once its window runs and waits for its end;
    // what it wrote on stderr is in Seen.
    ::testing::AssertionResult RunUntilSigterm(QProcess &Process, const ProgramFolder &Folder,
                                               const QProcessEnvironment &Extra, QString &Seen)
    {
        Start(Process, Folder, {}, Extra);
        if (!WaitForLine(Process, QStringLiteral("running"), Seen))
            return ::testing::AssertionFailure() << "no window ran: " << Seen.toStdString();
        ::testing::AssertionResult Sent = SendSignal(Process, SIGTERM);
        if (!Sent)
            return Sent << ": " << Seen.toStdString();
        const bool Ended = Process.waitForFinished(30000);
        Seen += QString::fromUtf8(Process.readAllStandardError());
        if (!Ended)
            return ::testing::AssertionFailure() << "still running after SIGTERM: " << Seen.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Starts the program over the files of an earlier run with every save failing at its
    // last step, as on a full disk, and the real box that says so; once its window runs,
    // sends SIGTERM. SecondSignal, when given, is the probe's variable that sends a second
    // SIGTERM at its moment (PROBE_SIGNAL_IN_SAVE, PROBE_SIGNAL_AFTER_PIPE_READ).
    ::testing::AssertionResult StartWithFailingSaves(QProcess &Process, const ProgramFolder &Folder,
                                                     const char *SecondSignal, QString &Seen);
    // What a failed save leaves: the files of the earlier run, byte for byte, and nothing else.
    void ExpectEarlierFilesKept() const;

    // Runs until the line is seen on stderr; stderr so far in Seen.
    static bool WaitForLine(QProcess &Process, const QString &Line, QString &Seen)
    {
        return WaitForText(Process, Line + QLatin1Char('\n'), Seen);
    }
    static bool WaitForText(QProcess &Process, const QString &Text, QString &Seen)
    {
        return WaitForAny(Process, {Text}, Seen);
    }
    // Runs until one of Texts is seen on stderr.
    static bool WaitForAny(QProcess &Process, const QStringList &Texts, QString &Seen)
    {
        const auto Found = [&] {
            return std::any_of(Texts.begin(), Texts.end(), [&Seen](const QString &Text) { return Seen.contains(Text); });
        };
        while (!Found()) {
            if (!Process.waitForReadyRead(30000))
                return false;
            Seen += QString::fromUtf8(Process.readAllStandardError());
        }
        return true;
    }

    // Runs the program with nothing new to be made in Folder (FullFolder.cpp), Error saying
    // why: ENOSPC (full) or EROFS (read-only).
    static void FillUp(QProcessEnvironment &Extra, const QString &Folder, const char *Error)
    {
        Extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELTARO_FULL_FOLDER));
        // A preloaded library comes before the sanitizers' run-time in a sanitizer build.
        Extra.insert(QStringLiteral("ASAN_OPTIONS"),
                     qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        Extra.insert(QStringLiteral("FULL_FOLDER"), Folder);
        Extra.insert(QStringLiteral("FULL_FOLDER_ERROR"), QString::fromLatin1(Error));
    }

    void WriteFile(const QString &Path, const QByteArray &Bytes)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
    }

    static QByteArray ReadFile(const QString &Path)
    {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

    TestHome Home;
};

} // namespace

TEST_F(Entry, AMissingButtonOrHandPictureEndsTheStartWithItsBoxAndSavesNothing)
{
    for (const QString &Missing : {QStringLiteral("Alarm.png"), QStringLiteral("Clock2.png"),
                                   QStringLiteral("Pointer.png"), QStringLiteral("Second.png")}) {
        SCOPED_TRACE(Missing.toStdString());
        ProgramFolder Folder({Missing});
        const auto [Code, Err] = Run(Folder);
        EXPECT_EQ(Code, 1);
        EXPECT_TRUE(Err.contains("box 0x2010: Faild to load file:\n" + Folder.Resource() + "/" + Missing)) << Err.toStdString();
        EXPECT_FALSE(Err.contains("running")) << "no window runs";
        EXPECT_FALSE(QFile::exists(DataFile("Configures.xml")));
        EXPECT_FALSE(QFile::exists(DataFile("SoundList.xml")));
    }
}

TEST_F(Entry, AMissingDialFaceEndsTheRunThroughTheNormalShutDown)
{
    ProgramFolder Folder({QStringLiteral("Dashboard.png")});
    const auto [Code, Err] = Run(Folder);
    EXPECT_EQ(Code, 0) << Err.toStdString();
    EXPECT_TRUE(Err.contains("Faild to load file:\n" + Folder.Resource() + "/Dashboard.png")) << Err.toStdString();
    EXPECT_TRUE(QFile::exists(DataFile("Configures.xml"))) << "saved as at any exit";
    EXPECT_TRUE(QFile::exists(DataFile("SoundList.xml")));
}

TEST_F(Entry, ADamagedSettingsFileStopsTheStartAndStaysAsItWas)
{
    struct Case {
        const char *File;
        QByteArray Content;
    } Cases[] = {
        {"Configures.xml", "<?xml version=\"1.0\"?>\n<Peltaro><Options>"},
        {"Configures.xml", "<?xml version=\"1.0\"?>\n<Other/>"},
        {"SoundList.xml", "not xml at all"},
    };
    ProgramFolder Folder;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Content.toStdString());
        QFile::remove(DataFile("Configures.xml"));
        QFile::remove(DataFile("SoundList.xml"));
        WriteFile(DataFile(C.File), C.Content);
        const auto [Code, Err] = Run(Folder);
        EXPECT_EQ(Code, 1);
        EXPECT_TRUE(Err.contains("Application Error: ")) << Err.toStdString();
        EXPECT_FALSE(Err.contains("running"));
        EXPECT_EQ(ReadFile(DataFile(C.File)), C.Content) << "left byte for byte";
    }
}

TEST_F(Entry, AnEndingSignalEndsTheRunThroughTheShutDownWhateverWindowIsOpen)
{
    ProgramFolder Folder;
    // A source read through a named pipe that nobody writes: the converter waits in its
    // first read, and the import dialog stays open.
    const QString Piped = Home.Path() + QStringLiteral("/Piped.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Piped).constData(), 0600), 0);
    const QString LikeASound = Home.Path() + QStringLiteral("/Default(1).mp3");
    WriteFile(LikeASound, "named like a built-in sound");
    struct Case {
        const char *Open;  // none: only the main window
        QString Source;
        const char *Seen;  // the window that is open when the signal comes
        int Signal;
    } Cases[] = {
        {"", {}, "running\n", SIGTERM},
        {"", {}, "running\n", SIGINT},
        {"", {}, "running\n", SIGHUP},
        {"editor", {}, "open frmEdit:", SIGTERM},
        {"alert", {}, "open box: Timer alarm\n", SIGHUP},
        {"files", {}, "open OpenDialog1:", SIGINT},
        {"overwrite", LikeASound, "open box: Overwrite?\n", SIGTERM},
        {"import", Piped, "open frmImport: Import...\n", SIGTERM},
        {"import", Piped, "open frmImport: Import...\n", SIGHUP},
        {"abort", Piped, "open box: Abort?\n", SIGTERM},
        {"abort", Piped, "open box: Abort?\n", SIGINT},
    };
    for (const Case &C : Cases) {
        const std::string Window = *C.Open ? C.Open : "main window";
        SCOPED_TRACE(Window + ", signal " + std::to_string(C.Signal));
        QFile::remove(DataFile("Configures.xml"));
        QFile::remove(DataFile("SoundList.xml"));
        QProcess Process;
        QProcessEnvironment Extra;
        Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
        Extra.insert(QStringLiteral("PROBE_OPEN"), QString::fromLatin1(C.Open));
        Extra.insert(QStringLiteral("PROBE_SOURCE"), C.Source);
        Start(Process, Folder, {}, Extra);
        QString Seen;
        ASSERT_TRUE(WaitForText(Process, QString::fromLatin1(C.Seen), Seen)) << Seen.toStdString();
        if (C.Source == Piped) {
            EXPECT_EQ(ProcessesOf(Folder.Converter()), 1) << "the converter waits for its source";
        }
        QElapsedTimer Ending;
        Ending.start();
        ASSERT_TRUE(SendSignal(Process, C.Signal)) << Seen.toStdString();
        // A log-out waits a few seconds, then kills what is left.
        const bool Ended = Process.waitForFinished(10000);
        EXPECT_TRUE(Ended) << "still running: " << (Seen + Process.readAllStandardError()).toStdString();
        if (!Ended) {
            Process.kill();
            Process.waitForFinished(10000);
            ProcessesOf(Folder.Converter(), true);  // left waiting for its source for ever
            continue;
        }
        std::printf("  %s: ended %lld ms after the signal\n", Window.c_str(), static_cast<long long>(Ending.elapsed()));
        Seen += QString::fromUtf8(Process.readAllStandardError());
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 0) << Seen.toStdString();
        EXPECT_TRUE(ReadFile(DataFile("Configures.xml")).contains("<Tray>false</Tray>")) << Seen.toStdString();
        const QByteArray Sounds = ReadFile(DataFile("SoundList.xml"));
        EXPECT_TRUE(Sounds.contains("<AlermSounds")) << "the sound list is saved";
        EXPECT_FALSE(Sounds.contains("Piped")) << "the import ended as a cancel";
        EXPECT_EQ(ProcessesOf(Folder.Converter(), true), 0) << "no converter is left";
    }
}

TEST_F(Entry, TheShutDownStopsTheAlarmSoundBeforeItSaves)
{
    ProgramFolder Folder;
    QProcess Process;
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("PROBE_PLAY_SOUND"), QStringLiteral("1"));
    QString Seen;
    ASSERT_TRUE(RunUntilSigterm(Process, Folder, Extra, Seen));
    EXPECT_EQ(Process.exitCode(), 0);
    EXPECT_TRUE(Seen.contains("loop ended with the alarm sound playing")) << Seen.toStdString();
    EXPECT_TRUE(Seen.contains("saved SoundList.xml after the alarm sound stopped")) << Seen.toStdString();
    EXPECT_TRUE(Seen.contains("saved Configures.xml after the alarm sound stopped")) << Seen.toStdString();
    EXPECT_FALSE(Seen.contains("while the alarm sound plays")) << Seen.toStdString();
}

TEST_F(Entry, EverySaveIsTriedAtExitAndAllFailuresAreReportedInOneBox)
{
    struct Case {
        QStringList Unwritable;  // made folders, which no save replaces
        QStringList Saved;
    } Cases[] = {
        {{"SoundList.xml"}, {"Configures.xml"}},
        {{"Configures.xml"}, {"SoundList.xml"}},
        {{"SoundList.xml", "Configures.xml"}, {}},
    };
    ProgramFolder Folder;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Unwritable.join(", ").toStdString());
        for (const QString Name : {"SoundList.xml", "Configures.xml"}) {
            QDir(DataFile(Name)).removeRecursively();
            QFile::remove(DataFile(Name));
        }
        QProcess First;
        QProcessEnvironment Extra;
        Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
        Extra.insert(QStringLiteral("PROBE_COUNTDOWN"), QStringLiteral("1"));
        Extra.insert(QStringLiteral("PROBE_ERROR_WAIT"), QStringLiteral("1"));
        const QString Read = Home.Path() + QStringLiteral("/box read");  // once it exists, the box is answered
        QFile::remove(Read);
        Extra.insert(QStringLiteral("PROBE_ERROR_READ"), Read);
        Start(First, Folder, {}, Extra);
        QString Seen;
        // Three seconds set, one counted down: the rest runs out while the box is open.
        ASSERT_TRUE(WaitForLine(First, QStringLiteral("countdown running"), Seen)) << Seen.toStdString();
        for (const QString &Name : C.Unwritable)
            ASSERT_TRUE(QDir().mkpath(DataFile(Name)));
        ASSERT_TRUE(SendSignal(First, SIGTERM)) << Seen.toStdString();
        ASSERT_TRUE(WaitForLine(First, QStringLiteral("error box open"), Seen)) << Seen.toStdString();
        // The box is open: a second start neither brings the window back nor hangs.
        const auto [SecondCode, SecondErr] = Run(Folder);
        EXPECT_EQ(SecondCode, 0) << SecondErr.toStdString();
        WriteFile(Read, "");
        ASSERT_TRUE(First.waitForFinished(30000));
        Seen += QString::fromUtf8(First.readAllStandardError());
        EXPECT_EQ(First.exitCode(), 1);
        EXPECT_EQ(Seen.count("Application Error: "), 1) << Seen.toStdString();
        for (const QString &Name : C.Unwritable)
            EXPECT_TRUE(Seen.contains(Name + "\": cannot be written")) << Seen.toStdString();
        if (C.Saved.contains("Configures.xml")) {
            EXPECT_TRUE(ReadFile(DataFile("Configures.xml")).contains("<Tray>false</Tray>"));
        }
        if (C.Saved.contains("SoundList.xml")) {
            EXPECT_TRUE(ReadFile(DataFile("SoundList.xml")).contains("<AlermSounds"));
        }
        // The countdown ran out while the box was open: no alert, no window.
        EXPECT_FALSE(Seen.contains("Timer alarm")) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("the closed window came back")) << Seen.toStdString();
    }
}

namespace {

// Both files from an earlier run, for the tests in which every save fails.
const QByteArray EarlierConfigures = R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1">)"
                                     R"(<Tray>true</Tray></Peltaro>)";
const QByteArray EarlierSounds = R"(<?xml version="1.0" encoding="UTF-8"?><AlermSounds><Sound>Bells</Sound>)"
                                 R"(</AlermSounds>)";

// Waits up to Ms for the program to end, adding its stderr to Seen; one that is still
// running then is killed, so that the next case starts alone.
bool EndsWithin(QProcess &Process, int Ms, QString &Seen)
{
    const bool Ended = Process.waitForFinished(Ms);
    Seen += QString::fromUtf8(Process.readAllStandardError());
    if (!Ended) {
        Process.kill();
        Process.waitForFinished(10000);
    }
    return Ended;
}

} // namespace

::testing::AssertionResult Entry::StartWithFailingSaves(QProcess &Process, const ProgramFolder &Folder,
                                                         const char *SecondSignal, QString &Seen)
{
    WriteFile(DataFile("Configures.xml"), EarlierConfigures);
    WriteFile(DataFile("SoundList.xml"), EarlierSounds);
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));  // a save would change the files
    Extra.insert(QStringLiteral("PROBE_SAVE_FAILS"), QStringLiteral("1"));
    Extra.insert(QStringLiteral("PROBE_ERROR_WAIT"), QStringLiteral("box"));
    if (SecondSignal)
        Extra.insert(QString::fromLatin1(SecondSignal), QStringLiteral("1"));
    Start(Process, Folder, {}, Extra);
    if (!WaitForLine(Process, QStringLiteral("running"), Seen))
        return ::testing::AssertionFailure() << "no window ran: " << Seen.toStdString();
    ::testing::AssertionResult Sent = SendSignal(Process, SIGTERM);
    if (!Sent)
        Sent << ": " << Seen.toStdString();
    return Sent;
}

void Entry::ExpectEarlierFilesKept() const
{
    EXPECT_EQ(ReadFile(DataFile("Configures.xml")), EarlierConfigures);
    EXPECT_EQ(ReadFile(DataFile("SoundList.xml")), EarlierSounds);
    const QStringList Left = QDir(DataFile(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(Left.join(' ').toStdString(), "Configures.xml SoundList.xml") << "no temporary file left";
}

TEST_F(Entry, ASecondEndingSignalWhileTheFailedSaveBoxIsUpEndsTheProgramAtOnceWithTheFilesAsTheyWere)
{
    // Every save fails at its last step, as on a full disk, and the box that says so stays
    // up until someone answers it.
    ProgramFolder Folder;
    for (const int Second : {SIGTERM, SIGINT}) {
        SCOPED_TRACE("second signal " + std::to_string(Second));
        QProcess Process;
        QString Seen;
        ASSERT_TRUE(StartWithFailingSaves(Process, Folder, nullptr, Seen));
        ASSERT_TRUE(WaitForLine(Process, QStringLiteral("error box open"), Seen)) << Seen.toStdString();
        EXPECT_TRUE(Seen.contains("SoundList.xml\": cannot be written")) << Seen.toStdString();
        EXPECT_TRUE(Seen.contains("Configures.xml\": cannot be written")) << Seen.toStdString();

        QElapsedTimer Ending;
        Ending.start();
        ASSERT_TRUE(SendSignal(Process, Second)) << Seen.toStdString();
        const bool Ended = EndsWithin(Process, 3000, Seen);
        EXPECT_TRUE(Ended) << "the box still holds the program: " << Seen.toStdString();
        if (!Ended)
            continue;
        std::printf("  ended %lld ms after the second signal\n", static_cast<long long>(Ending.elapsed()));
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 1);
        EXPECT_FALSE(Seen.contains("error box closed")) << "ended by the signal, not through the box";
        ExpectEarlierFilesKept();
    }
}

TEST_F(Entry, ASecondEndingSignalThatComesAsTheSavesFailEndsTheProgramWithoutTheBox)
{
    // Both saves fail. The second SIGTERM comes while the first file is being saved, or
    // just after the shut-down has looked in the signal pipe and found nothing: it was not
    // acted on then, and must not be lost before the box, which would hold the program.
    const struct {
        const char *Moment;  // the probe's variable that sends it
        const char *Said;
    } Cases[] = {
        {"PROBE_SIGNAL_IN_SAVE", "SIGTERM while saving SoundList.xml"},
        {"PROBE_SIGNAL_AFTER_PIPE_READ", "SIGTERM after the signal pipe was read"},
    };
    ProgramFolder Folder;
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Moment);
        QProcess Process;
        QString Seen;
        ASSERT_TRUE(StartWithFailingSaves(Process, Folder, C.Moment, Seen));
        ASSERT_TRUE(EndsWithin(Process, 20000, Seen)) << "the box holds the program: " << Seen.toStdString();
        EXPECT_TRUE(Seen.contains(C.Said)) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("error box open")) << Seen.toStdString();
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 1);
        ExpectEarlierFilesKept();
    }
}

TEST_F(Entry, ASecondEndingSignalDuringTheSavesLetsThemFinish)
{
    ProgramFolder Folder;
    QProcess Process;
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
    Extra.insert(QStringLiteral("PROBE_SIGNAL_IN_SAVE"), QStringLiteral("1"));
    QString Seen;
    ASSERT_TRUE(RunUntilSigterm(Process, Folder, Extra, Seen));
    EXPECT_TRUE(Seen.contains("SIGTERM while saving SoundList.xml")) << Seen.toStdString();
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 0) << Seen.toStdString();
    EXPECT_TRUE(ReadFile(DataFile("SoundList.xml")).contains("<AlermSounds")) << "the file being saved";
    EXPECT_TRUE(ReadFile(DataFile("Configures.xml")).contains("<Tray>false</Tray>")) << "and the one after it";
}

TEST_F(Entry, ARuntimeFolderThatIsNotPrivateOrNotWritableStillKeepsASecondInstanceOut)
{
    // Open to others it is no guard; made read-only it cannot hold the lock file or the
    // socket. Either way the cache folder's private one takes their place.
    ProgramFolder Folder;
    QProcessEnvironment Extra;
    QString Seen;
    for (const int Mode : {0777, 0500}) {
        const QString Runtime = Home.Path() + QStringLiteral("/run-%1").arg(Mode, 0, 8);
        SCOPED_TRACE(Runtime.toStdString());
        ASSERT_TRUE(QDir().mkpath(Runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime).constData(), static_cast<mode_t>(Mode)), 0);
        Extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
        QProcess First;
        Start(First, Folder, {}, Extra);
        Seen.clear();
        ASSERT_TRUE(WaitForLine(First, QStringLiteral("running"), Seen)) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("without the single-instance guard")) << Seen.toStdString();

        QProcess Second;
        Start(Second, Folder, {}, Extra);
        ASSERT_TRUE(Second.waitForFinished(30000));
        EXPECT_EQ(Second.exitCode(), 0);
        EXPECT_FALSE(QString::fromUtf8(Second.readAllStandardError()).contains("running")) << "no second window";
        EXPECT_EQ(First.state(), QProcess::Running);
        EXPECT_TRUE(QDir(Runtime).isEmpty()) << "nothing of the program in that folder";
        ASSERT_TRUE(SendSignal(First, SIGTERM)) << Seen.toStdString();
        EXPECT_TRUE(First.waitForFinished(30000));
        EXPECT_EQ(First.exitCode(), 0);
    }

    // With no private folder anywhere the program runs unguarded, and says so.
    Extra.insert(QStringLiteral("HOME"), QString());
    Extra.insert(QStringLiteral("XDG_CACHE_HOME"), QString());
    QProcess Alone;
    Start(Alone, Folder, {}, Extra);
    Seen.clear();
    ASSERT_TRUE(WaitForLine(Alone, QStringLiteral("running"), Seen)) << Seen.toStdString();
    EXPECT_TRUE(Seen.contains("without the single-instance guard")) << Seen.toStdString();
    ASSERT_TRUE(SendSignal(Alone, SIGTERM)) << Seen.toStdString();
    EXPECT_TRUE(Alone.waitForFinished(30000));
}

TEST_F(Entry, TheProgramsIconIsPartOfTheProgram)
{
    // Nothing in the Resource folder is the program's icon: the window and the tray show it anyway.
    ProgramFolder Folder({QStringLiteral("Peltaro.png")});
    QProcess Process;
    Start(Process, Folder);
    QString Seen;
    ASSERT_TRUE(WaitForLine(Process, QStringLiteral("running"), Seen)) << Seen.toStdString();
    EXPECT_FALSE(Seen.contains("no program icon"));
    ASSERT_TRUE(SendSignal(Process, SIGTERM)) << Seen.toStdString();
    EXPECT_TRUE(Process.waitForFinished(30000));
}

TEST_F(Entry, ASecondStartAsksTheFirstAndEndsWithoutLoadingOrSaving)
{
    ProgramFolder Folder;
    QProcess First;
    Start(First, Folder);
    QString Seen;
    ASSERT_TRUE(WaitForLine(First, QStringLiteral("running"), Seen)) << Seen.toStdString();

    // A file the second start would refuse, were it to load anything.
    const QByteArray Damaged = "<Peltaro";
    QFile::remove(DataFile("SoundList.xml"));
    WriteFile(DataFile("SoundList.xml"), Damaged);
    const auto [Code, Err] = Run(Folder);
    EXPECT_EQ(Code, 0);
    EXPECT_TRUE(Err.isEmpty()) << Err.toStdString();
    EXPECT_EQ(ReadFile(DataFile("SoundList.xml")), Damaged);
    EXPECT_EQ(First.state(), QProcess::Running);
    QFile::remove(DataFile("SoundList.xml"));

    // Killed, the first leaves nothing that keeps the next start out.
    First.kill();
    First.waitForFinished(10000);
    QProcess Next;
    Start(Next, Folder);
    Seen.clear();
    EXPECT_TRUE(WaitForLine(Next, QStringLiteral("running"), Seen)) << Seen.toStdString();
    ASSERT_TRUE(SendSignal(Next, SIGTERM)) << Seen.toStdString();
    EXPECT_TRUE(Next.waitForFinished(30000));
    EXPECT_EQ(Next.exitCode(), 0);
}

TEST_F(Entry, AHandWrittenAlertTextLongerThanALineEditsLimitSurvivesARunUnchanged)
{
    // Past 32,767 characters, Qt's default limit for a line edit, and past 65,535, so
    // that no other 16-bit limit goes unnoticed either.
    const QByteArray Text = QByteArray("tea is ready ").repeated(5'400) + "end";
    ASSERT_GT(Text.size(), 65'535);
    const QByteArray Stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Peltaro version=\"1\"><AlertText>true</AlertText>"
                              "<AlertTextString>" + Text + "</AlertTextString></Peltaro>";
    WriteFile(DataFile("Configures.xml"), Stored);
    ProgramFolder Folder;
    QProcess Process;
    Start(Process, Folder);
    QString Seen;
    ASSERT_TRUE(WaitForLine(Process, QStringLiteral("running"), Seen)) << Seen.toStdString();
    ASSERT_TRUE(SendSignal(Process, SIGTERM)) << Seen.toStdString();
    ASSERT_TRUE(Process.waitForFinished(30000));
    EXPECT_EQ(Process.exitCode(), 0);
    const QByteArray Saved = ReadFile(DataFile("Configures.xml"));
    const qsizetype From = Saved.indexOf("<AlertTextString>") + qsizetype(sizeof "<AlertTextString>") - 1;
    const qsizetype To = Saved.indexOf("</AlertTextString>");
    ASSERT_GT(To, From) << Saved.left(200).toStdString();
    EXPECT_EQ(To - From, Text.size());
    EXPECT_TRUE(Saved.mid(From, To - From) == Text) << "the text as written by hand";
}

TEST_F(Entry, SigpipeLeavesTheProgramRunningAndALaterEndSaves)
{
    // A write to a socket or pipe whose other end is gone raises SIGPIPE; by default it ends
    // the process at once, with nothing saved.
    ProgramFolder Folder;
    QProcess Process;
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
    Start(Process, Folder, {}, Extra);
    QString Seen;
    ASSERT_TRUE(WaitForLine(Process, QStringLiteral("running"), Seen)) << Seen.toStdString();
    ASSERT_TRUE(SendSignal(Process, SIGPIPE)) << Seen.toStdString();
    EXPECT_FALSE(Process.waitForFinished(1000)) << "ended by SIGPIPE";
    ASSERT_TRUE(SendSignal(Process, SIGTERM)) << Seen.toStdString();
    ASSERT_TRUE(Process.waitForFinished(30000));
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 0);
    EXPECT_TRUE(ReadFile(DataFile("Configures.xml")).contains("<Tray>false</Tray>")) << "saved at the end";
}

TEST_F(Entry, WhereTheFileSystemRefusesLocksTheProgramRunsAndItsExitSavesBothFilesWhole)
{
    // Every flock fails as on an NFS home without its lock daemon, in the program and all
    // it loads; the runtime folder private, or open to others (then the cache folder's is used).
    ProgramFolder Folder;
    const QByteArray Sounds = R"(<?xml version="1.0" encoding="UTF-8"?><AlermSounds><Sound>Bells</Sound>)"
                              R"(<Sound>Rain</Sound></AlermSounds>)";
    for (const int Mode : {0700, 0777}) {
        const QString Runtime = Home.Path() + QStringLiteral("/run-%1").arg(Mode, 0, 8);
        SCOPED_TRACE(Runtime.toStdString());
        WriteFile(DataFile("SoundList.xml"), Sounds);
        ASSERT_TRUE(QDir().mkpath(Runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime).constData(), static_cast<mode_t>(Mode)), 0);
        QProcessEnvironment Extra;
        Extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
        Extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELTARO_REFUSE_LOCKS));
        Extra.insert(QStringLiteral("REFUSE_LOCKS"), QStringLiteral("ENOLCK"));
        // A preloaded library comes before the sanitizers' run-time in a sanitizer build.
        Extra.insert(QStringLiteral("ASAN_OPTIONS"),
                     qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
        QProcess Process;
        Start(Process, Folder, {}, Extra);
        QString Seen;
        ASSERT_TRUE(WaitForLine(Process, QStringLiteral("running"), Seen)) << Seen.toStdString();
        EXPECT_TRUE(Seen.contains("peltaro: No locks available; running without the single-instance guard"))
            << Seen.toStdString();
        ASSERT_TRUE(SendSignal(Process, SIGTERM)) << Seen.toStdString();
        ASSERT_TRUE(Process.waitForFinished(30000));
        Seen += QString::fromUtf8(Process.readAllStandardError());
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 0) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("Application Error")) << Seen.toStdString();
        const QByteArray Configures = ReadFile(DataFile("Configures.xml"));
        EXPECT_TRUE(Configures.contains("<Tray>false</Tray>")) << "the run's change is saved";
        EXPECT_TRUE(Configures.endsWith("</Peltaro>")) << Configures.toStdString();
        EXPECT_EQ(ReadFile(DataFile("SoundList.xml")), Sounds);
        const QStringList Left = QDir(DataFile(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(Left.join(' ').toStdString(), "Configures.xml SoundList.xml") << "no temporary file left";
        // The next run starts from nothing again, so that its change shows too.
        ASSERT_TRUE(QDir(DataFile(QString())).removeRecursively());
    }
}

namespace {

// Ends a program that is still running with SIGTERM and waits for its end; a failure when
// it had already ended or does not end.
::testing::AssertionResult Terminate(QProcess &Process)
{
    ::testing::AssertionResult Sent = SendSignal(Process, SIGTERM);
    if (!Sent)
        return Sent;
    if (!Process.waitForFinished(30000))
        return ::testing::AssertionFailure() << "still running 30 s after SIGTERM";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Entry, ARuntimeFolderThatCanMakeNothingNewLeavesOneInstanceThatImportsAndSaves)
{
    ProgramFolder Folder;
    const QString Tone = Home.Path() + QStringLiteral("/Tone.mp3");
    ASSERT_TRUE(QFile::copy(importtest::MasterMp3(), Tone));
    int Round = 0;
    for (const TFullFolderCase &C : FullFolderCases) {
        SCOPED_TRACE(C.What);
        ASSERT_TRUE(QDir(DataFile(QString())).removeRecursively());
        const QString Runtime = Home.Path() + QStringLiteral("/run-%1").arg(++Round);
        ASSERT_TRUE(QDir().mkpath(Runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime).constData(), 0700), 0);
        if (C.LockFileLeft)
            WriteFile(Runtime + QStringLiteral("/TfrmQuorinexPeltaro.lock"), {});
        QProcessEnvironment Extra;
        Extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
        FillUp(Extra, Runtime, C.Error);
        QProcess First;
        QString Seen;
        ASSERT_TRUE(StartImporting(First, Folder, Tone, Extra, Seen));

        // A second start finds the first, asks it, and ends.
        QProcess Second;
        Start(Second, Folder, {}, Extra);
        ASSERT_TRUE(Second.waitForFinished(30000));
        EXPECT_EQ(Second.exitCode(), 0);
        EXPECT_EQ(Second.readAllStandardError().toStdString(), "") << "it was answered";

        // The import through Options converts beside the show socket, and adds the sound.
        ASSERT_TRUE(WaitForAny(First, {QStringLiteral("closed frmImport"), QStringLiteral("open box")}, Seen))
            << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("open box")) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("without the single-instance guard")) << Seen.toStdString();
        ASSERT_TRUE(Terminate(First)) << Seen.toStdString();
        EXPECT_EQ(First.exitCode(), 0);
        EXPECT_TRUE(ReadFile(DataFile("SoundList.xml")).contains("<Sound>Tone</Sound>")) << "saved at SIGTERM";
        EXPECT_TRUE(QFile::exists(DataFile("Tone.wav")));
    }
}

TEST_F(Entry, WithoutARuntimeFolderACachePrivateFolderThatIsNotPrivateStillLeavesOneInstanceThatImports)
{
    // The cache folder's private folder found open, of another user, or as a link. Only a
    // test run as root can make a folder of another user (nobody's, then).
    const bool AsRoot = ::geteuid() == 0;
    constexpr uid_t Nobody = 65534;
    ProgramFolder Folder;
    const QString Tone = Home.Path() + QStringLiteral("/Tone.mp3");
    ASSERT_TRUE(QFile::copy(importtest::MasterMp3(), Tone));
    qunsetenv("XDG_RUNTIME_DIR");  // the home puts it back
    const QString Cache = Home.Path() + QStringLiteral("/.cache");
    const QString Private = Cache + QStringLiteral("/quorinex-peltaro-") + QSysInfo::machineHostName();
    const QString Next = Private + QStringLiteral("-%1-1").arg(::geteuid());
    const auto MakeDir = [](const QString &Path, mode_t Mode, uid_t Owner) {
        const QByteArray Name = QFile::encodeName(Path);
        return QDir().mkpath(Path) && ::chmod(Name.constData(), Mode) == 0 &&
               ::chown(Name.constData(), Owner, static_cast<gid_t>(Owner)) == 0;
    };
    // What a folder is and holds, to see that nothing was made or changed in it.
    const auto Snapshot = [](const QString &Path) {
        struct stat St {};
        ::lstat(QFile::encodeName(Path).constData(), &St);
        return QStringLiteral("%1 %2 %3.%4 ")
                   .arg(St.st_mode, 0, 8)
                   .arg(St.st_uid)
                   .arg(St.st_mtim.tv_sec)
                   .arg(St.st_mtim.tv_nsec) +
               QDir(Path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).join(' ');
    };
    struct TCase {
        const char *What;
        bool NeedsRoot;
        QString Settled;
        // Makes the private folder's state; the folder of someone else that must stay as it is.
        std::function<QString()> Arrange;
    };
    const TCase Cases[] = {
        {"the user's own, open to everyone", false, Private,
         [&] {
             EXPECT_TRUE(MakeDir(Private, 0777, ::geteuid()));
             return QString();
         }},
        {"another user's, open to everyone", true, Next,
         [&] {
             EXPECT_TRUE(MakeDir(Private, 0777, Nobody));
             return Private;
         }},
        {"a link to a private folder of the user", false, Next,
         [&] {
             EXPECT_TRUE(MakeDir(Cache + QStringLiteral("/real"), 0700, ::geteuid()));
             EXPECT_TRUE(QFile::link(Cache + QStringLiteral("/real"), Private));
             return Cache + QStringLiteral("/real");
         }},
        {"a link to another user's folder, open to everyone", true, Next,
         [&] {
             EXPECT_TRUE(MakeDir(Cache + QStringLiteral("/theirs"), 0777, Nobody));
             EXPECT_TRUE(QFile::link(Cache + QStringLiteral("/theirs"), Private));
             return Cache + QStringLiteral("/theirs");
         }},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.NeedsRoot && !AsRoot) {
            std::fprintf(stderr, "not tried (only root can make a folder of another user): %s\n", C.What);
            continue;
        }
        ASSERT_TRUE(QDir(Cache).removeRecursively());
        ASSERT_TRUE(QDir(DataFile(QString())).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Cache));
        const QString Theirs = C.Arrange();
        const QString Before = Theirs.isEmpty() ? QString() : Snapshot(Theirs);
        QProcess First;
        QString Seen;
        ASSERT_TRUE(StartImporting(First, Folder, Tone, {}, Seen));

        // A second start finds the first, asks it to show its window, and ends.
        QProcess Second;
        Start(Second, Folder);
        if (!Second.waitForFinished(30000)) {
            ADD_FAILURE() << "a second instance runs";
            Second.kill();
            Second.waitForFinished(10000);
        }
        EXPECT_EQ(Second.exitCode(), 0);
        // Qt's own word on the missing runtime folder aside, nothing: it was answered.
        const QString Said = QString::fromUtf8(Second.readAllStandardError());
        EXPECT_FALSE(Said.contains(QStringLiteral("peltaro:")) || Said.contains(QStringLiteral("running\n")))
            << Said.toStdString();

        // The import through Options: the converter finds its port.
        ASSERT_TRUE(WaitForAny(First, {QStringLiteral("closed frmImport"), QStringLiteral("open box")}, Seen))
            << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("open box")) << Seen.toStdString();
        EXPECT_FALSE(Seen.contains("without the single-instance guard")) << Seen.toStdString();
        struct stat St {};
        EXPECT_EQ(::lstat(QFile::encodeName(C.Settled).constData(), &St), 0);
        EXPECT_TRUE(S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 07777) == 0700);
        EXPECT_TRUE(QFile::exists(C.Settled + QStringLiteral("/TfrmQuorinexPeltaro.lock")));
        if (!Theirs.isEmpty()) {
            EXPECT_EQ(Snapshot(Theirs).toStdString(), Before.toStdString()) << "nothing written in " << Theirs.toStdString();
        }
        ASSERT_TRUE(Terminate(First)) << Seen.toStdString();
        EXPECT_EQ(First.exitCode(), 0);
        EXPECT_TRUE(ReadFile(DataFile("SoundList.xml")).contains("<Sound>Tone</Sound>")) << "saved at SIGTERM";
    }
}

TEST_F(Entry, AnImportAfterTheProgramFolderWasMovedFindsTheConverterAtTheNewPlace)
{
    ProgramFolder Folder;
    const QString Tone = Home.Path() + QStringLiteral("/Tone.mp3");
    ASSERT_TRUE(QFile::copy(importtest::MasterMp3(), Tone));
    const QString Go = Home.Path() + QStringLiteral("/go");
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("PROBE_GO"), Go);
    QProcess Process;
    QString Seen;
    ASSERT_TRUE(StartImporting(Process, Folder, Tone, Extra, Seen));

    const QString At = QFileInfo(Folder.Program()).absolutePath();
    const QString MovedTo = At + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(At, MovedTo));
    WriteFile(Go, "go");
    const bool Ended = WaitForAny(Process, {QStringLiteral("closed frmImport"), QStringLiteral("open box")}, Seen);
    EXPECT_TRUE(Ended) << Seen.toStdString();
    EXPECT_FALSE(Seen.contains("open box")) << Seen.toStdString();
    EXPECT_TRUE(Terminate(Process)) << Seen.toStdString();
    ASSERT_TRUE(QDir().rename(MovedTo, At));  // for the folder's own clean-up
    EXPECT_EQ(Process.exitCode(), 0);
    EXPECT_TRUE(ReadFile(DataFile("SoundList.xml")).contains("<Sound>Tone</Sound>")) << Seen.toStdString();
}

TEST_F(Entry, WhereNoSocketCanBeMadeBothStartsSaySoAndOnlyTheFirstRuns)
{
    // The runtime folder full, with the lock file of an earlier run, and no cache folder to
    // be made: the first start holds that lock with no socket beside it.
    const QString Full = Home.Path() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(Full + QStringLiteral("/run")));
    ASSERT_EQ(::chmod(QFile::encodeName(Full + QStringLiteral("/run")).constData(), 0700), 0);
    WriteFile(Full + QStringLiteral("/run/TfrmQuorinexPeltaro.lock"), {});
    QProcessEnvironment Extra;
    Extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), Full + QStringLiteral("/run"));
    Extra.insert(QStringLiteral("XDG_CACHE_HOME"), Full + QStringLiteral("/cache"));
    FillUp(Extra, Full, "ENOSPC");
    ProgramFolder Folder;
    QProcess First;
    Start(First, Folder, {}, Extra);
    QString Seen;
    ASSERT_TRUE(WaitForLine(First, QStringLiteral("running"), Seen)) << Seen.toStdString();
    EXPECT_TRUE(Seen.contains("peltaro: no socket can be made in " + Full + "/run: No space left on device; "
                              "a later start cannot bring this window forward\n"))
        << Seen.toStdString();

    QProcess Second;
    Start(Second, Folder, {}, Extra);
    ASSERT_TRUE(Second.waitForFinished(30000));
    EXPECT_EQ(Second.exitCode(), 0);
    const QString Said = QString::fromUtf8(Second.readAllStandardError());
    EXPECT_TRUE(Said.contains("peltaro: already running (its lock is held in " + Full + "/run), but it does not answer"))
        << Said.toStdString();
    EXPECT_FALSE(Said.contains("running\n")) << "no second window";
    EXPECT_EQ(First.state(), QProcess::Running);
    ASSERT_TRUE(Terminate(First));
    EXPECT_EQ(First.exitCode(), 0);
}
