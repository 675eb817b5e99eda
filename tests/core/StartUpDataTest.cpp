/*
 * Tests start-up loading, where LoadData fills Options, SoundList, AlarmList, DayNames and
 * HourNames from the data files and the system locale. The system locale is read once per process,
 * so locale cases run this same program as a child with a chosen environment. That child prints
 * "@@Key=Value" lines, and the parent parses them into a map. LocaleHourName is also checked
 * directly against QLocale objects. The last test pins down case-insensitive, duplicate-keeping
 * search in TStringList.
 */
#include "CoreDataFixture.h"
#include "XMLBinding.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <set>

using namespace peltaro;

namespace {

class StartUpData : public CoreData {};

// The names LoadData gives in a child run of this test program under the given locale
// settings: the system locale is read once per process, from its environment.
std::map<QString, QString> NamesUnderLocale(const QString &Locale)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // This variable both lets the printing test run and marks the run as a child.
    Env.insert("PELTARO_PRINT_LOCALE_NAMES", "1");
    Env.insert("LC_ALL", Locale);
    Env.insert("LANG", Locale);
    // Removes these so only LC_ALL and LANG choose the child's locale.
    Env.remove("LC_TIME");
    Env.remove("LANGUAGE");
    Child.setProcessEnvironment(Env);
    Child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LocaleNames.PrintedByAChildRun"});
    // A child still running after two minutes yields an empty map, which fails the callers' check
    // for 31 names.
    if (!Child.waitForFinished(120'000))
        return {};
    std::map<QString, QString> Names;
    for (const QString &Line : QString::fromUtf8(Child.readAllStandardOutput()).split('\n')) {
        if (!Line.startsWith("@@"))
            continue;
        // The key runs from after "@@" to the first '=', and the value is the rest; "@@Hour13=1
        // PM" gives key "Hour13" and value "1 PM". The test framework's own output lacks "@@" and
        // is skipped.
        const qsizetype Eq = Line.indexOf('=');
        Names[Line.mid(2, Eq - 2)] = Line.mid(Eq + 1);
    }
    return Names;
}

} // namespace

TEST(LocaleNames, PrintedByAChildRun)
{
    if (!qEnvironmentVariableIsSet("PELTARO_PRINT_LOCALE_NAMES"))
        GTEST_SKIP() << "runs only as the child of the locale tests";
    TestHome Home;
    InitPaths();
    LoadData();
    // Seven day lines plus 24 hour lines make the 31 entries the parent expects.
    for (int I = 0; I < 7; ++I)
        std::printf("@@Day%d=%s\n", I, DayNames[static_cast<std::size_t>(I)].toUtf8().constData());
    for (int H = 0; H < 24; ++H)
        std::printf("@@Hour%d=%s\n", H, HourNames[static_cast<std::size_t>(H)].toUtf8().constData());
    std::fflush(stdout);
    AlarmList.Clear();
}

TEST(LocaleNames, AGermanSystemGivesGermanDaysAndTwentyFourHours)
{
    auto Names = NamesUnderLocale("de_DE.UTF-8");
    ASSERT_EQ(Names.size(), 31u);
    // Day0 is Monday, so DayNames starts on Monday.
    EXPECT_EQ(Names["Day0"], "Montag");
    EXPECT_EQ(Names["Day2"], "Mittwoch");
    EXPECT_EQ(Names["Day6"], "Sonntag");
    EXPECT_EQ(Names["Hour0"], "00");
    EXPECT_EQ(Names["Hour13"], "13");
}

TEST(LocaleNames, AnAmericanSystemGivesTwelveHoursWithTheDayPeriod)
{
    auto Names = NamesUnderLocale("en_US.UTF-8");
    ASSERT_EQ(Names.size(), 31u);
    EXPECT_EQ(Names["Day0"], "Monday");
    EXPECT_EQ(Names["Day6"], "Sunday");
    // \s? accepts AM/PM with or without a whitespace character before it, since locale data varies
    // here.
    const QRegularExpression TwelveAm(R"(^12\s?AM$)"), OnePm(R"(^1\s?PM$)");
    EXPECT_TRUE(TwelveAm.match(Names["Hour0"]).hasMatch()) << Names["Hour0"].toStdString();
    EXPECT_TRUE(OnePm.match(Names["Hour13"]).hasMatch()) << Names["Hour13"].toStdString();
}

TEST(LocaleNames, HourTextsKeepOnlyTheHourAndTheDayPeriod)
{
    // Each pattern is anchored so nothing but the hour and day period may appear; fr_CA is
    // anchored only at the start.
    struct Case {
        const char *Locale;
        int Hour;
        const char *Pattern;
    } Cases[] = {
        {"en_US", 0, R"(^12\s?AM$)"}, {"en_US", 15, R"(^3\s?PM$)"}, {"en_GB", 15, "^15$"},
        {"de_DE", 9, "^09$"},         {"fi_FI", 15, "^15$"},        {"ko_KR", 15, "^오후\\s?3$"},
        {"ja_JP", 15, "^15$"},        {"fr_CA", 15, "^15"},
    };
    for (const Case &C : Cases) {
        const QString Text = LocaleHourName(QLocale(C.Locale), C.Hour);
        EXPECT_TRUE(QRegularExpression(C.Pattern).match(Text).hasMatch()) << C.Locale << ' ' << Text.toStdString();
    }
    for (const char *Locale : {"en_US", "de_DE", "fi_FI", "ko_KR", "ja_JP", "zh_CN", "ar_EG", "fr_CA", "hi_IN"}) {
        std::set<QString> Seen;
        for (int H = 0; H < 24; ++H) {
            const QString Text = LocaleHourName(QLocale(Locale), H);
            EXPECT_FALSE(Text.isEmpty());
            // Without ':' or '.', no minutes or time separators remain in the text.
            EXPECT_FALSE(Text.contains(':') || Text.contains('.')) << Locale << ' ' << Text.toStdString();
            Seen.insert(Text);
        }
        // Twenty-four distinct texts means a 12-hour locale must keep its day period; otherwise,
        // for example, 1 AM and 1 PM would collide.
        EXPECT_EQ(Seen.size(), 24u) << Locale << ": every hour has a text of its own";
    }
}

TEST_F(StartUpData, TheOptionDefaults)
{
    // A default-constructed TAppOptions, the values used when no settings file exists.
    const TAppOptions O;
    EXPECT_TRUE(O.StartUp);
    EXPECT_TRUE(O.Tray);
    EXPECT_TRUE(O.PlayTick);
    EXPECT_EQ(O.TickIndex, 0);
    EXPECT_EQ(O.TickVolume, 100);
    EXPECT_TRUE(O.AlertSound);
    EXPECT_EQ(O.AlertSoundIndex, 0);
    EXPECT_EQ(O.AlertSoundVolume, 100);
    EXPECT_TRUE(O.AlertText);
    EXPECT_EQ(O.AlertTextString, "Timer alarm");
}

TEST_F(StartUpData, WithoutFilesTheDefaultsAndTheTwoBuiltInSounds)
{
    LoadData();
    EXPECT_EQ(Options.AlertTextString, "Timer alarm");
    EXPECT_TRUE(Options.StartUp && Options.Tray && Options.PlayTick && Options.AlertSound && Options.AlertText);
    EXPECT_EQ(Options.TickVolume, 100);
    EXPECT_EQ(Options.AlertSoundVolume, 100);
    EXPECT_EQ(AlarmList.Count(), 0);
    ASSERT_EQ(SoundList.Count(), 2);
    EXPECT_EQ(SoundList[0], "Default(1)");
    EXPECT_EQ(SoundList[1], "Default(2)");
    for (const QString &Name : HourNames)
        EXPECT_FALSE(Name.isEmpty());
    for (const QString &Name : DayNames)
        EXPECT_FALSE(Name.isEmpty());
}

TEST_F(StartUpData, LoadingStartsFromEmptyListsAndFillsThemFromBothFiles)
{
    // Entries left from before must be gone after LoadData, since it starts from empty lists.
    SoundList.Add("left over");
    AlarmList.Add(new TPeltaro);
    WriteFile(SoundListPath(), "<AlermSounds><Sound>Gong</Sound></AlermSounds>");
    WriteFile(ConfiguresPath(), R"(<Peltaro version="1"><AlertSoundIndex>2</AlertSoundIndex>)"
                                "<Alerm><Name>Tea</Name><SoundIndex>2</SoundIndex></Alerm></Peltaro>");
    LoadData();
    ASSERT_EQ(SoundList.Count(), 3);
    EXPECT_EQ(SoundList[2], "Gong");
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0]->m_Name, "Tea");
    // Index 2 names "Gong" because the two built-ins hold 0 and 1, so file indexes depend on the
    // sound list being loaded first.
    EXPECT_EQ(SoundList[AlarmList[0]->m_SoundIndex], "Gong");
    EXPECT_EQ(SoundList[Options.AlertSoundIndex], "Gong");
}

TEST_F(StartUpData, ADamagedFileStopsTheLoading)
{
    WriteFile(SoundListPath(), "<AlermSounds>");
    WriteFile(ConfiguresPath(), R"(<Peltaro version="1"><Alerm><Name>Tea</Name></Alerm></Peltaro>)");
    EXPECT_THROW(LoadData(), EXMLDocError);
    // The damaged sound list throws before the settings file is read, so no alarm is added.
    EXPECT_EQ(AlarmList.Count(), 0) << "the settings come after the sound list";
    WriteFile(SoundListPath(), "<AlermSounds/>");
    // A non-numeric TickIndex is also a load error.
    WriteFile(ConfiguresPath(), R"(<Peltaro version="1"><TickIndex>x</TickIndex></Peltaro>)");
    EXPECT_THROW(LoadData(), EXMLDocError);
}

TEST(SoundNames, SearchIgnoresLetterCaseAcrossUnicodeAndKeepsDuplicates)
{
    TStringList List;
    List.Add("Default(1)");
    List.Add("Default(2)");
    EXPECT_EQ(List.IndexOf("default(1)"), 0);
    EXPECT_EQ(List.IndexOf("DEFAULT(2)"), 1);
    struct Case {
        const char *Stored, *Sought;
    } Cases[] = {{"Ärger", "äRGER"}, {"Ωμέγα", "ωΜΈΓΑ"}, {"Москва", "москВА"}, {"𐐀bc", "𐐨BC"}, {"Ǆ", "ǆ"}};
    for (const Case &C : Cases) {
        const int At = List.Add(QString::fromUtf8(C.Stored));
        EXPECT_EQ(List.IndexOf(QString::fromUtf8(C.Sought)), At) << C.Stored;
    }
    const int Count = List.Count();
    // Add never merges names that differ only by case: it appends and returns the new index, and
    // IndexOf still finds the earlier entry at 0.
    EXPECT_EQ(List.Add("DEFAULT(1)"), Count) << "a name differing only in case is a second entry";
    EXPECT_EQ(List.IndexOf("Default(1)"), 0);
    EXPECT_EQ(List[Count], "DEFAULT(1)");
}
