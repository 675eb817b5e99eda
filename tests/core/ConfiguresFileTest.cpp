/*
 * Tests of how the shared options, display flags and alarm list are saved to and loaded from the
 * XML configures file, and of the generated binding types behind that file. The ConfiguresFile
 * fixture writes raw bytes to ConfiguresPath(), calls LoadConfigures or SaveConfigures, and then
 * checks the shared Options, BalloonHintCount, BalloonHintCount1, ClockFrame, ClockExpand and
 * AlarmList, or the exact bytes written. Load cases cover missing, empty, repeated, misplaced and
 * malformed elements, other versions and encodings, and which message each failure raises. Save
 * cases check exact output, whole-file replacement, kept permissions, links, and failures that
 * must leave the old file and no stray files behind.
 */
#include "CoreDataFixture.h"
#include "XMLPeltaro.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// Fixture helpers that set shared state, build alarms and compare loaded values with saved ones.
class ConfiguresFile : public CoreData {
protected:
    // Values unlike the defaults, so that a value not loaded shows.
    static void SetUnusualOptions()
    {
        // Every option is set away from its TAppOptions default, so a load that leaves one
        // untouched shows up as a mismatch instead of passing by chance.
        Options.StartUp = false;
        Options.Tray = false;
        Options.PlayTick = false;
        Options.TickIndex = 4;
        Options.TickVolume = 5;
        Options.AlertSound = false;
        Options.AlertSoundIndex = 7;
        Options.AlertSoundVolume = 55;
        Options.AlertText = false;
        // The alert text mixes XML markup characters, a CDATA terminator, characters outside the
        // BMP and both kinds of line break, so escaping and line-break handling are both
        // exercised.
        Options.AlertTextString = QString::fromUtf8("Tea & <biscuits> \"now\" 'or' ]]> Ä ☕ 𝄞\nsecond line\r\nthird");
        BalloonHintCount = 10;
        // A negative count checks that signed values survive the trip.
        BalloonHintCount1 = -3;
        ClockFrame = true;
        ClockExpand = true;
    }

    // Returns a heap alarm holding only a name; each test passes the pointer to AlarmList.Add.
    static TPeltaro *Alarm(const QString &Name)
    {
        auto *A = new TPeltaro;
        A->m_Name = Name;
        return A;
    }

    // Compares every stored alarm field one by one, with the alarm's name in the failure trace;
    // m_Date is compared through Value() rather than as an object.
    static void ExpectSameAlarm(const TPeltaro &A, const TPeltaro &B)
    {
        SCOPED_TRACE(A.m_Name.toStdString());
        EXPECT_EQ(A.m_Index, B.m_Index);
        EXPECT_EQ(A.m_Name, B.m_Name);
        EXPECT_EQ(A.m_Repeat, B.m_Repeat);
        EXPECT_EQ(A.m_Hour, B.m_Hour);
        EXPECT_EQ(A.m_Minute, B.m_Minute);
        EXPECT_EQ(A.m_Week, B.m_Week);
        EXPECT_EQ(A.m_Day, B.m_Day);
        EXPECT_EQ(A.m_Date.Value(), B.m_Date.Value());
        EXPECT_EQ(A.m_Sound, B.m_Sound);
        EXPECT_EQ(A.m_SoundIndex, B.m_SoundIndex);
        EXPECT_EQ(A.m_SoundVolume, B.m_SoundVolume);
        EXPECT_EQ(A.m_Text, B.m_Text);
        EXPECT_EQ(A.m_TextString, B.m_TextString);
        EXPECT_EQ(A.m_NextAlarm, B.m_NextAlarm);
        EXPECT_EQ(A.m_Expired, B.m_Expired);
    }

    // Compares only the TAppOptions fields; the balloon counts and clock flags live outside
    // Options and are checked on their own.
    static void ExpectOptions(const TAppOptions &O, const TAppOptions &E)
    {
        EXPECT_EQ(O.StartUp, E.StartUp);
        EXPECT_EQ(O.Tray, E.Tray);
        EXPECT_EQ(O.PlayTick, E.PlayTick);
        EXPECT_EQ(O.TickIndex, E.TickIndex);
        EXPECT_EQ(O.TickVolume, E.TickVolume);
        EXPECT_EQ(O.AlertSound, E.AlertSound);
        EXPECT_EQ(O.AlertSoundIndex, E.AlertSoundIndex);
        EXPECT_EQ(O.AlertSoundVolume, E.AlertSoundVolume);
        EXPECT_EQ(O.AlertText, E.AlertText);
        EXPECT_EQ(O.AlertTextString, E.AlertTextString);
    }

    // Loads a file whose root holds Body, with version 1.
    static void LoadBody(const QByteArray &Body)
    {
        // The body is wrapped in a UTF-8 declaration and a version-1 root, so each case only
        // supplies the children it is about.
        WriteFile(ConfiguresPath(), R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1">)" + Body + "</Peltaro>");
        LoadConfigures();
    }
};

} // namespace

// With no file on disk, loading keeps the defaults and creates nothing; the first save then writes
// every option once, in a fixed order, with no whitespace between elements.
TEST_F(ConfiguresFile, WithoutAFileTheDefaultsStayAndTheFirstSaveWritesVersionOne)
{
    LoadConfigures();
    ExpectOptions(Options, TAppOptions{});
    EXPECT_EQ(AlarmList.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(ConfiguresPath()));

    SaveConfigures();
    EXPECT_EQ(ReadFile(ConfiguresPath()),
              R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1"><StartUp>true</StartUp><Tray>true</Tray>)"
              "<BalloonHintCount>0</BalloonHintCount><BalloonHintCount1>0</BalloonHintCount1><PlayTick>true</PlayTick>"
              "<TickIndex>0</TickIndex><TickVolume>100</TickVolume><AlertSound>true</AlertSound>"
              "<AlertSoundIndex>0</AlertSoundIndex><AlertSoundVolume>100</AlertSoundVolume><AlertText>true</AlertText>"
              "<AlertTextString>Timer alarm</AlertTextString><ClockFrame>false</ClockFrame>"
              "<ClockExpand>false</ClockExpand></Peltaro>")
        << "no Alerm for an empty list, no indentation, the elements in their order";
}

// An alarm's elements follow a fixed order, its m_Index is not written, and an empty TextString
// comes out as a self-closing element.
TEST_F(ConfiguresFile, AnAlarmIsWrittenInItsOrderWithoutIndex)
{
    TPeltaro *A = Alarm("Wake");
    A->m_Repeat = 2;
    A->m_Hour = 7;
    A->m_Minute = 30;
    A->m_Week = {true, false, true, false, true, false, false};
    // Setting flags 0 and 30 gives a 31-character Day text of a 1, 29 zeros and a 1.
    A->m_Day[0] = A->m_Day[30] = true;
    // 2014 + 2*65536 + 16*16777216 = 2014 + 131072 + 268435456 = 268568542, the number expected
    // inside the Date element.
    A->m_Date.SetValue(2014 + 2 * 65536 + 16 * 16777216);
    A->m_Sound = true;
    A->m_SoundIndex = 1;
    A->m_SoundVolume = 80;
    A->m_NextAlarm = 63'527'000'000;
    AlarmList.Add(A);
    SaveConfigures();
    const QByteArray File = ReadFile(ConfiguresPath());
    EXPECT_TRUE(File.endsWith("<ClockExpand>false</ClockExpand><Alerm><Name>Wake</Name><Repeat>2</Repeat><Hour>7</Hour>"
                              "<Minute>30</Minute><Week>1010100</Week><Day>1000000000000000000000000000001</Day>"
                              "<Date>268568542</Date><Sound>true</Sound><SoundIndex>1</SoundIndex>"
                              "<SoundVolume>80</SoundVolume><Text>false</Text><TextString/>"
                              "<NextAlarm>63527000000</NextAlarm><Expired>false</Expired></Alerm></Peltaro>"))
        << File.toStdString();
}

// One save followed by one load must bring back every option and every field of four alarms chosen
// to reach the edges: non-ASCII and markup text, all flags set, signed 32-bit limits and both
// 64-bit limits.
TEST_F(ConfiguresFile, ASaveAndALoadGiveBackEveryValue)
{
    SetUnusualOptions();
    const TAppOptions Saved = Options;

    TPeltaro *Full = Alarm(QString::fromUtf8("Ärger <&> \"quoted\" 'single' 𝄞"));
    Full->m_Repeat = 3;
    Full->m_Hour = 23;
    Full->m_Minute = 59;
    Full->m_Week = {false, true, false, true, false, true, true};
    // Sets days 0, 3, 6, ..., 30, which is eleven flags.
    for (std::size_t I = 0; I < 31; I += 3)
        Full->m_Day[I] = true;
    Full->m_Day[30] = true;
    Full->m_Date.SetValue(9999 + 12 * 65536 + 31 * 16777216);
    Full->m_Sound = true;
    Full->m_SoundIndex = 2;
    Full->m_SoundVolume = 100;
    Full->m_Text = true;
    Full->m_TextString = QString::fromUtf8("Line one\nline two with < and &amp; as typed\r\nend  ");
    Full->m_NextAlarm = 63'541'234'567;  // eleven digits, past the 32-bit range
    Full->m_Expired = true;

    TPeltaro *Empty = Alarm(QString());  // everything zero, false or empty

    TPeltaro *Extremes = Alarm(QStringLiteral("   "));
    Extremes->m_Repeat = -1;
    Extremes->m_Hour = std::numeric_limits<std::int32_t>::max();
    Extremes->m_Minute = std::numeric_limits<std::int32_t>::min();
    // The value is stored as a signed 32-bit number, so all bits set reads back as -1; the raw
    // unsigned number 4294967295 is rejected when loaded (see the damaged-file test).
    Extremes->m_Date.SetValue(0xFFFFFFFFu);  // written as a negative 32-bit number
    Extremes->m_NextAlarm = std::numeric_limits<std::int64_t>::min();
    Extremes->m_Week.fill(true);
    Extremes->m_Day.fill(true);

    TPeltaro *Max = Alarm(QStringLiteral("max"));
    Max->m_NextAlarm = std::numeric_limits<std::int64_t>::max();

    AlarmList.Add(Full);
    AlarmList.Add(Empty);
    AlarmList.Add(Extremes);
    AlarmList.Add(Max);
    SaveConfigures();

    // XML reads every line break back as a line feed alone.
    TAppOptions Expected = Saved;
    // Expected values are copied before the reset, with CRLF turned into LF to match what the XML
    // reader returns.
    Expected.AlertTextString.replace("\r\n", "\n");
    std::vector<TPeltaro> ExpectedAlarms;
    for (int I = 0; I < AlarmList.Count(); ++I) {
        ExpectedAlarms.push_back(*AlarmList[I]);
        ExpectedAlarms.back().m_TextString.replace("\r\n", "\n");
    }
    // Shared state is reset before loading, so what is checked afterwards can only come from the
    // file.
    ResetShared();
    LoadConfigures();

    ExpectOptions(Options, Expected);
    EXPECT_EQ(BalloonHintCount, 10);
    EXPECT_EQ(BalloonHintCount1, -3);
    EXPECT_TRUE(ClockFrame);
    EXPECT_TRUE(ClockExpand);
    ASSERT_EQ(AlarmList.Count(), static_cast<int>(ExpectedAlarms.size()));
    for (int I = 0; I < AlarmList.Count(); ++I) {
        // After a load, m_Index is each alarm's position in the list.
        EXPECT_EQ(AlarmList[I]->m_Index, I);
        ExpectSameAlarm(*AlarmList[I], ExpectedAlarms[static_cast<std::size_t>(I)]);
    }
}

// Lists of several lengths, just below, at and above 64 and well past it, must all be written
// completely and read back in the same order.
TEST_F(ConfiguresFile, ALongListIsWrittenInStretchesAndComesBackWhole)
{
    for (int Count : {63, 64, 65, 129, 300}) {
        SCOPED_TRACE(Count);
        ResetShared();
        for (int I = 0; I < Count; ++I) {
            // The angle brackets in each name force escaping in every alarm.
            TPeltaro *A = Alarm(QStringLiteral("Alarm <%1>").arg(I));
            A->m_NextAlarm = 63'500'000'000 + I;
            AlarmList.Add(A);
        }
        SaveConfigures();
        const QByteArray File = ReadFile(ConfiguresPath());
        EXPECT_EQ(File.count("<Alerm>"), Count);
        EXPECT_TRUE(File.endsWith("</Alerm></Peltaro>"));
        // The options appear exactly once however many alarms follow them.
        EXPECT_EQ(File.count("<StartUp>"), 1);
        ResetShared();
        LoadConfigures();
        ASSERT_EQ(AlarmList.Count(), Count);
        for (int I = 0; I < Count; ++I) {
            EXPECT_EQ(AlarmList[I]->m_Name, QStringLiteral("Alarm <%1>").arg(I));
            EXPECT_EQ(AlarmList[I]->m_NextAlarm, 63'500'000'000 + I);
        }
    }
    // Only the configures file may be left in the data folder, with no temporary file beside it.
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});
}

// A root whose version attribute is not exactly 1, including a missing, empty or differently cased
// attribute, is ignored: nothing in it is loaded, yet no error is raised.
TEST_F(ConfiguresFile, AnotherOrNoVersionChangesNothing)
{
    const char *Versions[] = {R"( version="2")", "", R"( version="0")", R"( version="-1")", R"( version="")",
                              R"( Version="1")"};
    for (const char *Version : Versions) {
        SCOPED_TRACE(Version);
        ResetShared();
        // This file has no XML declaration; the root's attribute text is the only thing that
        // changes between cases.
        WriteFile(ConfiguresPath(), QByteArray("<Peltaro") + Version +
                                        "><StartUp>false</StartUp><TickIndex>3</TickIndex>"
                                        "<Alerm><Name>A</Name></Alerm></Peltaro>");
        LoadConfigures();
        ExpectOptions(Options, TAppOptions{});
        EXPECT_EQ(AlarmList.Count(), 0);
    }
    // and the next save replaces it by a file of version 1
    SaveConfigures();
    // Saving after such a load writes a version-1 root first.
    EXPECT_TRUE(ReadFile(ConfiguresPath()).contains(R"(<Peltaro version="1"><StartUp>true</StartUp>)"));
}

// A missing element is read as false, zero or empty instead of keeping the current value, so a
// root with no children clears every unusual value set just before.
TEST_F(ConfiguresFile, ARootWithoutChildrenReadsFalseZeroAndEmpty)
{
    SetUnusualOptions();
    LoadBody("");
    EXPECT_FALSE(Options.StartUp || Options.Tray || Options.PlayTick || Options.AlertSound || Options.AlertText);
    EXPECT_EQ(Options.TickIndex, 0);
    EXPECT_EQ(Options.TickVolume, 0);
    EXPECT_EQ(Options.AlertSoundIndex, 0);
    EXPECT_EQ(Options.AlertSoundVolume, 0);
    EXPECT_EQ(Options.AlertTextString, "");
    EXPECT_EQ(BalloonHintCount, 0);
    EXPECT_EQ(BalloonHintCount1, 0);
    EXPECT_FALSE(ClockFrame || ClockExpand);
    EXPECT_EQ(AlarmList.Count(), 0);
}

// Empty, self-closing and whitespace-only elements read as false, zero or empty as well; "  " in
// TickVolume gives 0 and a line break in ClockFrame gives false.
TEST_F(ConfiguresFile, EmptyElementsReadFalseZeroAndEmpty)
{
    SetUnusualOptions();
    LoadBody("<StartUp/><Tray></Tray><TickIndex></TickIndex><TickVolume>  </TickVolume><AlertTextString/>"
             "<ClockFrame>\n</ClockFrame><Alerm/><Alerm><Name/><Week/><Day></Day><Hour/><NextAlarm/><Expired/></Alerm>");
    EXPECT_FALSE(Options.StartUp || Options.Tray || ClockFrame);
    EXPECT_EQ(Options.TickIndex, 0);
    EXPECT_EQ(Options.TickVolume, 0);
    EXPECT_EQ(Options.AlertTextString, "");
    ASSERT_EQ(AlarmList.Count(), 2);
    // A default-built alarm whose m_Index is its position is what a blank or empty Alerm element
    // must load as.
    for (int I = 0; I < 2; ++I) {
        TPeltaro Blank;
        Blank.m_Index = I;
        ExpectSameAlarm(*AlarmList[I], Blank);
    }
}

// Alarms may come before, between or after the options; only direct Alerm children of the root
// count, so the nested one and the lower-case one are skipped, as are comments and processing
// instructions.
TEST_F(ConfiguresFile, AlarmsAnywhereAmongTheOptionsFirstOptionCountsOthersIgnored)
{
    LoadBody("<Alerm><Name>first</Name></Alerm><StartUp>false</StartUp><Unknown><Alerm><Name>nested</Name></Alerm>"
             "</Unknown><Alerm><Name>second</Name></Alerm><TickIndex>3</TickIndex><TickIndex>4</TickIndex>"
             "<!-- a comment between elements --><?pi here?>\n  <alerm><Name>lower case</Name></alerm>"
             "<Alerm><Name>third</Name><Hour>5</Hour><Hour>6</Hour><Index>9</Index></Alerm>");
    EXPECT_FALSE(Options.StartUp);
    // When an option appears twice, the first occurrence wins: 3, not 4.
    EXPECT_EQ(Options.TickIndex, 3);
    ASSERT_EQ(AlarmList.Count(), 3);
    const char *Names[] = {"first", "second", "third"};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(AlarmList[I]->m_Name, Names[I]);
        EXPECT_EQ(AlarmList[I]->m_Index, I) << "the position, never the stored Index";
    }
    // The same first-wins rule holds inside an alarm, where Hour is 5, not 6, and the stored Index
    // of 9 is ignored.
    EXPECT_EQ(AlarmList[2]->m_Hour, 5);
}

// Other accepted spellings: booleans in any case or as 1 and 0, integers with surrounding spaces,
// a leading plus sign or at the exact 32-bit limits, and texts given as CDATA or character
// references.
TEST_F(ConfiguresFile, OtherFormsOfValuesThatAreRead)
{
    struct Case {
        const char *Body;
        bool StartUp;
        std::int32_t TickIndex;
        QString Text;
    } Cases[] = {
        {"<StartUp>TRUE</StartUp><TickIndex> 42 </TickIndex>", true, 42, ""},
        {"<StartUp>False</StartUp><TickIndex>+7</TickIndex>", false, 7, ""},
        {"<StartUp>1</StartUp><TickIndex>-2147483648</TickIndex>", true, std::numeric_limits<std::int32_t>::min(), ""},
        {"<StartUp>0</StartUp><TickIndex>2147483647</TickIndex>", false, std::numeric_limits<std::int32_t>::max(), ""},
        {"<StartUp>\n true\n</StartUp><AlertTextString><![CDATA[<b>&amp;</b>]]></AlertTextString>", true, 0,
         "<b>&amp;</b>"},
        {"<AlertTextString>\n  <![CDATA[only the section]]>\n</AlertTextString>", false, 0, "only the section"},
        {"<AlertTextString>&#x41;&lt;&#10;</AlertTextString>", false, 0, "A<\n"},
        {"<AlertTextString>  spaced  </AlertTextString>", false, 0, "  spaced  "},
    };
    // Shared state is reset per case so one case's values cannot carry into the next.
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Body);
        ResetShared();
        LoadBody(C.Body);
        EXPECT_EQ(Options.StartUp, C.StartUp);
        EXPECT_EQ(Options.TickIndex, C.TickIndex);
        EXPECT_EQ(Options.AlertTextString, C.Text);
    }
}

// Each damaged file must raise EXMLDocError whose message names the file path and the reason, and
// the file on disk must stay byte for byte as it was.
TEST_F(ConfiguresFile, ADamagedFileRaisesNamingItAndStaysAsItWas)
{
    struct Case {
        QByteArray File;
        const char *Says;
    } Cases[] = {
        {"", "not well-formed"},
        {"   \n", "not well-formed"},
        {R"(<Peltaro version="1"><StartUp>true</Peltaro>)", "not well-formed"},
        {R"(<Peltaro version="1"/><Peltaro version="1"/>)", "not well-formed XML (junk after document element)"},
        {R"(<Settings version="1"><StartUp>true</StartUp></Settings>)", "root element is Settings, not Peltaro"},
        {R"(<peltaro version="1"/>)", "root element is peltaro"},
        {R"(<Peltaro version="x1"/>)", "attribute version of Peltaro holds \"x1\", which is not an integer"},
        {R"(<Peltaro version="1"><TickIndex>abc</TickIndex></Peltaro>)", "Peltaro/TickIndex holds \"abc\", which is not an integer"},
        {R"(<Peltaro version="1"><TickIndex>1.5</TickIndex></Peltaro>)", "not an integer"},
        {R"(<Peltaro version="1"><TickVolume>2147483648</TickVolume></Peltaro>)", "outside the 32-bit range"},
        {R"(<Peltaro version="1"><TickVolume>-2147483649</TickVolume></Peltaro>)", "outside the 32-bit range"},
        {R"(<Peltaro version="1"><StartUp>yes</StartUp></Peltaro>)", "Peltaro/StartUp holds \"yes\", which is not a boolean"},
        {R"(<Peltaro version="1"><Alerm/><Alerm><Hour>99999999999</Hour></Alerm></Peltaro>)",
         "Peltaro/Alerm[2]/Hour holds \"99999999999\", which is outside the 32-bit range"},
        {R"(<Peltaro version="1"><Alerm><Date>4294967295</Date></Alerm></Peltaro>)", "outside the 32-bit range"},
        {R"(<Peltaro version="1"><Alerm><NextAlarm>9223372036854775808</NextAlarm></Alerm></Peltaro>)",
         "outside the 64-bit range"},
        {R"(<Peltaro version="1"><Alerm><NextAlarm>635 41234567</NextAlarm></Alerm></Peltaro>)", "not an integer"},
        {R"(<Peltaro version="1"><AlertTextString>a<!-- note -->b</AlertTextString></Peltaro>)",
         "Peltaro/AlertTextString holds more than a single piece of text"},
        {R"(<Peltaro version="1"><Alerm><Name><b>x</b></Name></Alerm></Peltaro>)", "Alerm/Name holds more than a single"},
        {R"(<Peltaro version="1"><Alerm><Name><!-- only a comment --></Name></Alerm></Peltaro>)", "more than a single"},
        {R"(<Peltaro version="1"><Alerm><TextString>a<?pi x?></TextString></Alerm></Peltaro>)", "more than a single"},
        {R"(<Peltaro version="1"><Alerm><TextString>a<![CDATA[b]]></TextString></Alerm></Peltaro>)", "more than a single"},
        {R"(<Peltaro version="1"><TickIndex>1<x/></TickIndex></Peltaro>)", "more than a single"},
        // bytes that are not UTF-8 in a UTF-8 file: a stray Latin-1 letter, an overlong form,
        // a surrogate, a sequence cut short
        {"<Peltaro version=\"1\"><Alerm><Name>Caf\xe9</Name></Alerm></Peltaro>", "a byte that is not UTF-8"},
        {"<Peltaro version=\"1\"><AlertTextString>\xc0\xaf</AlertTextString></Peltaro>", "not UTF-8"},
        {"<Peltaro version=\"1\"><AlertTextString>\xed\xa0\x80</AlertTextString></Peltaro>", "not UTF-8"},
        {"<Peltaro version=\"1\"><AlertTextString>\xe2\x82</AlertTextString></Peltaro>", "not UTF-8"},
    };
    // A failed load must not touch the file, which is compared with the written bytes after every
    // case.
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.File.toStdString());
        ResetShared();
        WriteFile(ConfiguresPath(), C.File);
        try {
            LoadConfigures();
            ADD_FAILURE() << "no error";
        } catch (const EXMLDocError &E) {
            const std::string Text = E.what();
            EXPECT_NE(Text.find(ConfiguresPath().toStdString()), std::string::npos) << Text;
            EXPECT_NE(Text.find(C.Says), std::string::npos) << Text;
        }
        EXPECT_EQ(ReadFile(ConfiguresPath()), C.File);
    }
}

TEST_F(ConfiguresFile, TheErrorGivesTheLineOfTheBadValue)
{
    WriteFile(ConfiguresPath(), "<?xml version=\"1.0\"?>\n<Peltaro version=\"1\">\n  <Tray>true</Tray>\n"
                                "  <TickIndex>seven</TickIndex>\n</Peltaro>\n");
    try {
        LoadConfigures();
        FAIL() << "no error";
    } catch (const EXMLDocError &E) {
        EXPECT_NE(std::string(E.what()).find("line 4: "), std::string::npos) << E.what();
    }
}

// A declared encoding other than UTF-8 decides how bytes are read, so the single byte in the name
// is compared with its UTF-8 form.
TEST_F(ConfiguresFile, ATextInAnotherDeclaredEncodingIsReadAsSuch)
{
    WriteFile(ConfiguresPath(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Peltaro version=\"1\">"
                                "<Alerm><Name>Caf\xe9</Name></Alerm></Peltaro>");
    LoadConfigures();
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0]->m_Name, QString::fromUtf8("Caf\xc3\xa9"));

    WriteFile(ConfiguresPath(), "<Peltaro version=\"1\">\n<Tray>true</Tray>\n<Alerm><Name>\xff</Name></Alerm></Peltaro>");
    try {
        LoadConfigures();
        FAIL() << "no error";
    } catch (const EXMLDocError &E) {
        EXPECT_NE(std::string(E.what()).find("line 3: "), std::string::npos) << E.what();
    }
}

TEST_F(ConfiguresFile, AFileThatCannotBeReadRaises)
{
    // A folder standing at the file's path makes the read fail with a "cannot be read" message.
    ASSERT_TRUE(QDir().mkdir(ConfiguresPath()));
    try {
        LoadConfigures();
        FAIL() << "no error";
    } catch (const EXMLDocError &E) {
        EXPECT_NE(std::string(E.what()).find("cannot be read"), std::string::npos) << E.what();
    }
}

// A save writes a new file instead of editing the old one: the comment, the unknown elements and
// the 5000 spaces are all gone, yet the old permission bits are kept.
TEST_F(ConfiguresFile, ASaveReplacesTheWholeFileAndLeavesNothingBeside)
{
    WriteFile(ConfiguresPath(), R"(<Peltaro version="1"><!-- mine --><Index>3</Index><Other/>)" + QByteArray(5000, ' ') +
                                    "</Peltaro>");
    ASSERT_EQ(::chmod(QFile::encodeName(ConfiguresPath()).constData(), 0640), 0);
    SaveConfigures();
    const QByteArray File = ReadFile(ConfiguresPath());
    EXPECT_TRUE(File.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1"><StartUp>)"));
    // A run of two spaces would mean whitespace from the old file survived.
    EXPECT_FALSE(File.contains("mine") || File.contains("Other") || File.contains("  "));
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});
    struct stat St {};
    ASSERT_EQ(::stat(QFile::encodeName(ConfiguresPath()).constData(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u) << "the file keeps the permissions it had";
}

// Saving through a symbolic link writes the target's content and keeps the link itself as a link.
TEST_F(ConfiguresFile, ASaveThroughALinkReplacesTheFileLinkedTo)
{
    const QString Real = Home->Path() + "/elsewhere.xml";
    WriteFile(Real, "old");
    ASSERT_TRUE(QFile::link(Real, ConfiguresPath()));
    SaveConfigures();
    EXPECT_TRUE(QFileInfo(ConfiguresPath()).isSymLink());
    EXPECT_TRUE(ReadFile(Real).contains("<Peltaro version=\"1\">"));
}

// A save that cannot write raises with the quoted path in the message, keeps what stood there, and
// leaves no temporary file.
TEST_F(ConfiguresFile, AFailedSaveRaisesAndLeavesTheOldFile)
{
    // where the file should be stands a folder
    ASSERT_TRUE(QDir().mkdir(ConfiguresPath()));
    WriteFile(ConfiguresPath() + "/inside", "x");
    try {
        SaveConfigures();
        FAIL() << "no error";
    } catch (const EXMLDocError &E) {
        // The path is followed by a closing quote and ": cannot be written", so the message quotes
        // the path it names.
        EXPECT_NE(std::string(E.what()).find(ConfiguresPath().toStdString() + "\": cannot be written"), std::string::npos)
            << E.what();
    }
    EXPECT_EQ(ReadFile(ConfiguresPath() + "/inside"), "x");
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"}) << "no temporary file is left behind";

    // the data folder is gone
    ASSERT_TRUE(QDir(DataPath).removeRecursively());
    // With the data folder removed, a save raises and does not create the folder again.
    EXPECT_THROW(SaveConfigures(), EXMLDocError);
    EXPECT_FALSE(QDir(DataPath).exists());
}

TEST_F(ConfiguresFile, ASaveIntoAReadOnlyPlaceRaisesAndLeavesTheOldFile)
{
    // The superuser is not held back by permission bits, so the failures below would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    const QByteArray Old = R"(<Peltaro version="1"><TickIndex>3</TickIndex></Peltaro>)";
    WriteFile(ConfiguresPath(), Old);
    const QByteArray File = QFile::encodeName(ConfiguresPath());
    const QByteArray Folder = QFile::encodeName(DataPath);

    // A read-only file makes the save raise, and the old content survives.
    ASSERT_EQ(::chmod(File.constData(), 0444), 0);  // the file read-only
    EXPECT_THROW(SaveConfigures(), EXMLDocError);
    EXPECT_EQ(ReadFile(ConfiguresPath()), Old);
    ASSERT_EQ(::chmod(File.constData(), 0644), 0);

    // A read-only folder makes the save raise as well; the mode is restored before the file is
    // read and the folder listed.
    ASSERT_EQ(::chmod(Folder.constData(), 0555), 0);  // the folder read-only
    EXPECT_THROW(SaveConfigures(), EXMLDocError);
    ::chmod(Folder.constData(), 0755);
    EXPECT_EQ(ReadFile(ConfiguresPath()), Old);
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});
}

// StrToBoolArray sets flag i to true only when character i is '1'; any other character, or a text
// shorter than the array, gives false, and characters past the count are ignored.
TEST(FlagTexts, CharacterIMeansFlagI)
{
    struct Case {
        QString Text;
        std::array<bool, 7> Week;
    } Cases[] = {
        {"1010100", {true, false, true, false, true, false, false}},
        {"11", {true, true, false, false, false, false, false}},
        {"", {}},
        {"11111111", {true, true, true, true, true, true, true}},  // the eighth is ignored
        {"x1y1 1", {false, true, false, true, false, true, false}},
        {"0000001", {false, false, false, false, false, false, true}},
    };
    for (const Case &C : Cases) {
        std::array<bool, 7> Week;
        // Starting from all true shows that flags missing from a short text are cleared, not left
        // as they were.
        Week.fill(true);
        // For "x1y1 1" positions 1, 3 and 5 hold '1', so only those flags come out true.
        StrToBoolArray(C.Text, Week.data(), 7);
        EXPECT_EQ(Week, C.Week) << C.Text.toStdString();
    }
    std::array<bool, 31> Day{};
    Day[0] = Day[30] = true;
    // BoolArrayToStr writes one '0' or '1' per flag, and reading its output back gives the same
    // array.
    const QString Text = BoolArrayToStr(Day.data(), 31);
    EXPECT_EQ(Text, "1" + QString(29, '0') + "1");
    std::array<bool, 31> Back{};
    StrToBoolArray(Text, Back.data(), 31);
    EXPECT_EQ(Back, Day);
    EXPECT_EQ(BoolArrayToStr(Day.data(), 0), "");
}

// TXMLFileWriter streams a document's children to the file in steps; once committed, the file must
// equal what SaveToString gives for the same document built whole, and without a commit the file
// must stay untouched.
TEST_F(ConfiguresFile, AWriterWritesWhatTheWholeDocumentWouldAndNothingUntilItCommits)
{
    const auto Build = [](TXMLPeltaroType &Root, int From, int To) {
        for (int I = From; I < To; ++I) {
            TXMLAlermType Item = Root.Alerm().AddAlerm();
            Item.SetName(QStringLiteral("n%1 & \"q\"").arg(I));
            Item.SetHour(I);
        }
    };
    // The reference document holds all five alarms in memory at once.
    TXMLPeltaroType Whole = NewConfiguresDocument();
    Whole.Setversion(1);
    Whole.SetTray(true);
    Build(Whole, 0, 5);
    Whole.OwnerDocument()->SetEncoding("UTF-8");

    WriteFile(ConfiguresPath(), "old");
    {
        TXMLPeltaroType Root = NewConfiguresDocument();
        Root.Setversion(1);
        Root.SetTray(true);
        Root.OwnerDocument()->SetEncoding("UTF-8");
        TXMLFileWriter Writer(Root.OwnerDocument(), ConfiguresPath());
        Build(Root, 0, 2);
        Writer.WriteChildren();
        // WriteChildren removes the alarms it has written from the document, which then holds
        // none.
        EXPECT_EQ(Root.AlermCount(), 0) << "written items have left the document";
        Build(Root, 2, 5);
        // After the first two alarms leave, the three added next sit at positions 0 to 2, so item
        // 2 is the one named n4.
        EXPECT_EQ(Root.AlermItem(2).GetName(), "n4 & \"q\"");
        Writer.WriteChildren();
        // A second call with no new children follows the first, all before the writer is dropped.
        Writer.WriteChildren();
        // destroyed without Commit
    }
    // Leaving the block destroys the writer without Commit, so the old content stays and no
    // partial file remains.
    EXPECT_EQ(ReadFile(ConfiguresPath()), "old");
    EXPECT_EQ(DataFolderEntries(), QStringList{"Configures.xml"});

    TXMLPeltaroType Root = NewConfiguresDocument();
    Root.Setversion(1);
    Root.SetTray(true);
    Root.OwnerDocument()->SetEncoding("UTF-8");
    TXMLFileWriter Writer(Root.OwnerDocument(), ConfiguresPath());
    Build(Root, 0, 2);
    Writer.WriteChildren();
    Build(Root, 2, 5);
    // Commit writes the children still in the document, here the last three alarms, after the two
    // written earlier.
    Writer.Commit();
    EXPECT_EQ(ReadFile(ConfiguresPath()), QByteArray::fromStdString(Whole.OwnerDocument()->SaveToString()));
}

// A document read from disk prints its root and children exactly as they were read, and editing
// through the accessors changes the existing elements in place.
TEST_F(ConfiguresFile, ALoadedDocumentReadsAndRewritesItsTexts)
{
    const QByteArray Text = R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1"><Tray>true</Tray>)"
                            "<Alerm><Name>a &amp; b</Name></Alerm><Alerm><Name>c</Name></Alerm></Peltaro>";
    WriteFile(ConfiguresPath(), Text);
    TXMLPeltaroType Root = LoadConfiguresDocument(ConfiguresPath());
    // Apart from its first 21 characters, the printed document must match the end of the original
    // text.
    EXPECT_TRUE(Text.endsWith(QByteArray::fromStdString(Root.OwnerDocument()->SaveToString()).mid(21)))
        << "a loaded document prints its texts as they were read";
    TXMLAlermType First = Root.AlermItem(0);
    EXPECT_EQ(First.GetName(), "a & b");
    First.SetName("new");
    Root.SetTray(false);
    EXPECT_EQ(Root.AlermItem(0).GetName(), "new");
    EXPECT_FALSE(Root.GetTray());
    EXPECT_EQ(Root.AlermCount(), 2);
    // Tray keeps its place before the first Alerm after being set again, so setting changes the
    // existing element rather than appending a new one.
    EXPECT_TRUE(Root.OwnerDocument()->SaveToString().find("<Tray>false</Tray><Alerm><Name>new</Name></Alerm>") !=
                std::string::npos)
        << Root.OwnerDocument()->SaveToString();
}

// A setter rewrites its element if it exists and appends it otherwise; a getter for a missing
// element gives false or 0; alarms can be appended or inserted at any position up to the count.
TEST(ConfiguresBinding, AccessorsFindOrAppendTheirElementAndTheListKeepsDocumentOrder)
{
    TXMLPeltaroType Root = NewConfiguresDocument();
    Root.Setversion(1);
    Root.SetTickIndex(3);
    Root.SetTickIndex(4);  // the same element again, not a second one
    EXPECT_EQ(Root.GetTickIndex(), 4);
    EXPECT_EQ(Root.GetTray(), false) << "absent";
    TXMLAlermType A = Root.Alerm().AddAlerm();
    A.SetName("a");
    Root.Alerm().AddAlerm().SetName("c");
    // Inserting at 1 puts b between a and c.
    TXMLAlermType B = Root.Alerm().InsertAlerm(1);
    B.SetName("b");
    B.SetIndex(1);
    // An index equal to the count, here 3, appends, so d ends up last.
    Root.Alerm().InsertAlerm(3).SetName("d");
    ASSERT_EQ(Root.AlermCount(), 4);
    EXPECT_EQ(Root.AlermItem(1).GetName(), "b");
    EXPECT_EQ(Root.AlermItem(1).GetIndex(), 1);
    EXPECT_EQ(Root.AlermItem(0).GetIndex(), 0) << "absent";
    // With four alarms, item 4 is out of range and so is inserting at 6, and both throw
    // std::out_of_range.
    EXPECT_THROW(Root.AlermItem(4), std::out_of_range);
    EXPECT_THROW(Root.Alerm().InsertAlerm(6), std::out_of_range);
    Root.OwnerDocument()->SetEncoding("UTF-8");
    // An Index element appears only where it was set, after Name, and only for b.
    EXPECT_EQ(Root.OwnerDocument()->SaveToString(),
              R"(<?xml version="1.0" encoding="UTF-8"?><Peltaro version="1"><TickIndex>4</TickIndex>)"
              "<Alerm><Name>a</Name></Alerm><Alerm><Name>b</Name><Index>1</Index></Alerm>"
              "<Alerm><Name>c</Name></Alerm><Alerm><Name>d</Name></Alerm></Peltaro>");
}
