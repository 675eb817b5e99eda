// The desktop's autostart entry that follows the "start at log-in" option.
#include "AlarmTypes.h"
#include "Functions.h"
#include "Main.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace peltaro;

namespace {

// How a desktop reads an Exec value: first the string escapes of the file format
// (\\s \\n \\t \\r \\\\), then the quoting of arguments, where a backslash inside double
// quotes escapes " ` $ and \\; %% is a literal % anywhere. Written apart from the writer on purpose.
QStringList ReadExec(const QString &Value)
{
    QString Unescaped;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        if (Value[I] == '\\' && I + 1 < Value.size()) {
            const QChar N = Value[++I];
            Unescaped += N == 's' ? QChar(' ') : N == 'n' ? QChar('\n') : N == 't' ? QChar('\t') : N == 'r' ? QChar('\r') : N;
        } else {
            Unescaped += Value[I];
        }
    }
    // Field codes are expanded on the whole line before it is split: %% is a literal %.
    Unescaped.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QStringList Args;
    QString Arg;
    bool InQuotes = false, HaveArg = false;
    for (qsizetype I = 0; I < Unescaped.size(); ++I) {
        const QChar C = Unescaped[I];
        if (InQuotes) {
            if (C == '\\' && I + 1 < Unescaped.size() && QStringLiteral("\"`$\\").contains(Unescaped[I + 1]))
                Arg += Unescaped[++I];
            else if (C == '"')
                InQuotes = false;
            else
                Arg += C;
        } else if (C == '"') {
            InQuotes = HaveArg = true;
        } else if (C == ' ') {
            if (HaveArg)
                Args << Arg;
            Arg.clear();
            HaveArg = false;
        } else {
            Arg += C;
            HaveArg = true;
        }
    }
    if (HaveArg)
        Args << Arg;
    return Args;
}

// The Exec value as it stands in the file.
QString ExecValueIn(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &Line : F.readAll().split('\n'))
        if (Line.startsWith("Exec="))
            return QString::fromUtf8(Line.mid(5));
    return {};
}

} // namespace

TEST(AutoStart, TheExecLineStartsTheRightProgramWhateverItsPath)
{
    const QString Paths[] = {
        "/opt/peltaro/peltaro",
        "/home/ann/My Programs/peltaro",
        "/home/ann/\"quoted\"/peltaro",
        "/home/ann/$HOME/peltaro",
        "/home/ann/back\\slash/peltaro",
        "/home/ann/`tick`/peltaro",
        "/home/ann/100%/peltaro",
        "/home/ann/tab\there/peltaro",
        "/home/ann/new\nline/peltaro",
        "/home/ann/caf\u00e9 \u65e5\u672c/peltaro",
    };
    for (const QString &Path : Paths) {
        const QString Line = AutoStartExecLine(Path);
        EXPECT_FALSE(Line.contains('\n')) << "one line in the file";
        EXPECT_EQ(ReadExec(Line), (QStringList{Path, "/StartUp"})) << Line.toStdString();
    }
}

TEST(AutoStart, TheEntryFollowsTheOptionAndHonoursTheConfigFolder)
{
    TestHome Home;
    const QString Config = Home.Path() + "/elsewhere";
    qputenv("XDG_CONFIG_HOME", Config.toLocal8Bit());
    const QString Entry = Config + "/autostart/Quorinex Peltaro.desktop";
    EXPECT_EQ(AutoStartFileName(), Entry);

    Options.StartUp = false;
    UpdateAutoStart();  // absent and off: nothing to do, nothing made
    EXPECT_FALSE(QFile::exists(Entry));

    Options.StartUp = true;
    // Started from elsewhere: the entry names where the running program is now.
    const QString SavedExeName = ExeName;
    ExeName = QStringLiteral("/opt/peltaro/peltaro");
    UpdateAutoStart();
    ExeName = SavedExeName;
    ASSERT_TRUE(QFile::exists(Entry));
    const QStringList Args = ReadExec(ExecValueIn(Entry));
    ASSERT_EQ(Args.size(), 2);
    EXPECT_EQ(Args[0], QFileInfo("/proc/self/exe").canonicalFilePath()) << "the program as it is at exit";
    EXPECT_EQ(Args[1], "/StartUp");
    QSettings Desktop(Entry, QSettings::IniFormat);
    EXPECT_EQ(Desktop.value("Desktop Entry/Type").toString(), "Application");
    EXPECT_EQ(Desktop.value("Desktop Entry/Name").toString(), "Quorinex Peltaro");
    EXPECT_TRUE(QDir(Config + "/autostart").entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary file is left beside it";

    Options.StartUp = false;
    UpdateAutoStart();
    EXPECT_FALSE(QFile::exists(Entry));
    Options = TAppOptions{};
}
