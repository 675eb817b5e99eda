// The program's entry and shut-down, run as a separate process from a folder of its own.
#include "Main.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
        const QByteArray Probe = QByteArrayLiteral(PELTARO_ENTRY_PROBE);
        if (::link(Probe.constData(), Program().toLocal8Bit().constData()) != 0)
            QFile::copy(QString::fromLocal8Bit(Probe), Program());
    }
    QString Program() const { return FDir.filePath(QStringLiteral("peltaro")); }
    QString Resource() const { return FDir.filePath(QStringLiteral("Resource")); }

private:
    QTemporaryDir FDir;
};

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

    // Runs to its end; its exit code and what it wrote on stderr.
    std::pair<int, QString> Run(const ProgramFolder &Folder, const QStringList &Arguments = {})
    {
        QProcess Process;
        Start(Process, Folder, Arguments);
        EXPECT_TRUE(Process.waitForFinished(60000));
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardError())};
    }

    static bool WaitForLine(QProcess &Process, const QString &Line, QString &Seen)
    {
        while (!Seen.contains(Line + QLatin1Char('\n'))) {
            if (!Process.waitForReadyRead(30000))
                return false;
            Seen += QString::fromUtf8(Process.readAllStandardError());
        }
        return true;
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

TEST_F(Entry, EndingSignalsSaveTheRunsChanges)
{
    ProgramFolder Folder;
    for (int Signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(Signal);
        QFile::remove(DataFile("Configures.xml"));
        QProcess Process;
        QProcessEnvironment Extra;
        Extra.insert(QStringLiteral("PROBE_CHANGE_OPTION"), QStringLiteral("1"));
        Start(Process, Folder, {}, Extra);
        QString Seen;
        ASSERT_TRUE(WaitForLine(Process, QStringLiteral("running"), Seen)) << Seen.toStdString();
        ::kill(static_cast<pid_t>(Process.processId()), Signal);
        ASSERT_TRUE(Process.waitForFinished(30000));
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 0);
        const QByteArray Saved = ReadFile(DataFile("Configures.xml"));
        EXPECT_TRUE(Saved.contains("<Tray>false</Tray>")) << Saved.toStdString();
    }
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
    ::kill(static_cast<pid_t>(Next.processId()), SIGTERM);
    EXPECT_TRUE(Next.waitForFinished(30000));
    EXPECT_EQ(Next.exitCode(), 0);
}
