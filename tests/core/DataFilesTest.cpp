// What both data files share: only well-formed XML is read, only XML 1.0 is written,
// and only a regular file is read or replaced. How a file is replaced, so that a killed
// save leaves nothing for good, is TSafeFile's (tests/platform/SafeFileTest.cpp).
#include "CoreDataFixture.h"

#include "XMLBinding.h"

#include <QStringEncoder>
#include <QXmlStreamReader>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace peltaro;

namespace {

// One of the two files: its path, its loading and saving, and the names that fill in
// the documents of the tables below.
struct TFile {
    const char *Name;
    QString (*Path)();
    void (*Load)();
    void (*Save)();
    const char *RootStart;  // <R> stands for it, <R/> for the root without content
    const char *RootName;   // </R>
    const char *TextName;   // <T> and </T>: an element holding a text
};

QString ConfiguresFile() { return DataPath + QStringLiteral("Configures.xml"); }
QString SoundListFile() { return DataPath + QStringLiteral("SoundList.xml"); }

const TFile Files[] = {
    {"Configures.xml", ConfiguresFile, LoadConfigures, SaveConfigures, R"(Peltaro version="1")", "Peltaro",
     "AlertTextString"},
    {"SoundList.xml", SoundListFile, LoadSoundList, SaveSoundList, "AlermSounds", "AlermSounds", "Sound"},
};

QByteArray Document(const TFile &F, QByteArray Form)
{
    return Form.replace("<R>", QByteArray("<") + F.RootStart + ">")
        .replace("<R/>", QByteArray("<") + F.RootStart + "/>")
        .replace("</R>", QByteArray("</") + F.RootName + ">")
        .replace("<T>", QByteArray("<") + F.TextName + ">")
        .replace("</T>", QByteArray("</") + F.TextName + ">")
        .replace("<T ", QByteArray("<") + F.TextName + " ");
}

// The error a load raises, or "" when it raises none.
std::string LoadError(const TFile &F)
{
    try {
        F.Load();
    } catch (const EXMLDocError &E) {
        return E.what();
    }
    return {};
}

bool IsWellFormed(const QByteArray &Text)
{
    QXmlStreamReader Reader(Text);
    while (!Reader.atEnd())
        Reader.readNext();
    return !Reader.hasError();
}

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

constexpr char NulForm[] = "<R><T>a\0b</T></R>";

class DataFiles : public CoreData {};

} // namespace

TEST_F(DataFiles, NotWellFormedFilesAreRefusedNamingFileAndLineAndStayAsTheyWere)
{
    // Each fault stands on line 2; the program used to load every one of them.
    const QByteArray Forms[] = {
        "<R><T>Tea & biscuits</T></R>",             // an unescaped ampersand
        "<R><T>Tea &amp biscuits</T></R>",          // a reference without its semicolon
        "<R><T>a < b</T></R>",                      // an unescaped less-than sign
        "<R/>text after the root",
        "<R/><T>an element after the root</T>",
        "<R><T>caf&eacute;</T></R>",                // an entity nothing declares
        "<R><T>a&#0;b</T></R>",                     // references to characters XML 1.0 does not allow
        "<R><T>a&#01;b</T></R>",
        "<R><T>a&#x1F;b</T></R>",
        "<R><T>a&#xFFFE;b</T></R>",
        "<R><T>a&#xFFFF;b</T></R>",
        "<R><T>a&#xD800;b</T></R>",
        "<R><T>a&#x110000;b</T></R>",
        "<R><T>a]]>b</T></R>",                      // the end of a section that never began
        "<R><T note=\"1<2\">x</T></R>",             // a less-than sign in an attribute
        "<R><T a=\"1\" a=\"2\">x</T></R>",          // an attribute twice
        "<R><T a=1>x</T></R>",                      // an attribute without quotes
        "<R><!-- a -- b --><T>x</T></R>",           // two hyphens inside a comment
        "<R><!-- never closed </R>",
        "<R><T>x</Other></R>",                      // an end tag of another element
        "<R><T>x</T>",                              // the root never closed
        "<R><1T>x</1T></R>",                        // a name that cannot begin so
        "<R><?xml version=\"1.0\"?></R>",           // a second declaration
        "<R/><!DOCTYPE Peltaro>",                   // a document type after the root
        "<R><T>a\x01" "b</T></R>",                  // raw characters XML 1.0 does not allow
        "<R><T>a\x0c" "b</T></R>",
        "<R><T>a\xef\xbf\xbe" "b</T></R>",          // U+FFFE
        "<R><T>a\xef\xbf\xbf" "b</T></R>",          // U+FFFF
        QByteArray(NulForm, sizeof NulForm - 1),    // NUL
    };
    for (const TFile &F : Files) {
        for (const QByteArray &Form : Forms) {
            const QByteArray Text = Declaration + Document(F, Form);
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            ResetShared();
            WriteFile(F.Path(), Text);
            const std::string Error = LoadError(F);
            EXPECT_EQ(Error.rfind('"' + F.Path().toStdString() + "\": line 2: not well-formed XML (", 0), 0u) << Error;
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
        // a second declaration on line 2, and one that does not begin the file
        for (const QByteArray &Text : {Declaration + Declaration + Document(F, "<R/>"), "\n" + Declaration + Document(F, "<R/>")}) {
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            WriteFile(F.Path(), Text);
            EXPECT_NE(LoadError(F).find("\": line 2: not well-formed XML (XML or text declaration not at start"),
                      std::string::npos);
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
    }
}

TEST_F(DataFiles, ADocumentTypeDeclarationIsRefused)
{
    // Well-formed, but its entities would make the file say what its elements do not,
    // and a program that never writes one has no use for it.
    for (const TFile &F : Files) {
        const QByteArray Forms[] = {
            "<!DOCTYPE " + QByteArray(F.RootName) + ">\n<R/>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " [<!ENTITY e \"x\">]>\n<R><T>&e;</T></R>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " SYSTEM \"other.dtd\">\n<R><T>&e;</T></R>",
            "<!DOCTYPE " + QByteArray(F.RootName) + " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<R><T>&c;&c;</T></R>",
        };
        for (const QByteArray &Form : Forms) {
            const QByteArray Text = Declaration + Document(F, Form);
            SCOPED_TRACE(F.Name + (": " + Text.toStdString()));
            WriteFile(F.Path(), Text);
            EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() +
                                        "\": line 2: not accepted (a document type declaration, which these files "
                                        "never hold)");
            EXPECT_EQ(ReadFile(F.Path()), Text);
        }
    }
}

TEST_F(DataFiles, TextsInUtf16AreReadAsSuch)
{
    const QString Name = QString::fromUtf8("Caf\xc3\xa9 \xf0\x9d\x84\x9e & more");
    for (const auto Encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        ResetShared();
        const QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<AlermSounds>"
                                            "<Sound>Caf\u00e9 \U0001D11E &amp; more</Sound></AlermSounds>");
        QStringEncoder Encoder(Encoding, QStringConverter::Flag::WriteBom);
        WriteFile(SoundListFile(), Encoder.encode(Text));
        LoadSoundList();
        ASSERT_EQ(SoundList.Count(), 3);
        EXPECT_EQ(SoundList[2], Name);
    }
    // and a fault in them is found on its line
    QStringEncoder Encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    WriteFile(SoundListFile(), Encoder.encode(QStringLiteral("<AlermSounds>\n\n<Sound>a & b</Sound></AlermSounds>")));
    EXPECT_NE(LoadError(Files[1]).find("\": line 3: not well-formed XML"), std::string::npos);
}

TEST_F(DataFiles, CharactersThatXmlCannotHoldAreSavedAsReplacementCharacters)
{
    // Every character XML 1.0 excludes: the controls but tab, line feed and carriage
    // return (NUL among them), U+FFFE, U+FFFF and the halves of surrogate pairs.
    QString Bad;
    for (char16_t C = 0; C < 0x20; ++C)
        if (C != u'\t' && C != u'\n' && C != u'\r')
            Bad += QChar(C);
    Bad += QChar(0xFFFE);
    Bad += QChar(0xFFFF);
    Bad += QChar(0xD800);  // a high half alone
    Bad += QChar(0xDC00);  // a low half alone
    // and characters it holds, which stay: DEL and the C1 controls, the replacement
    // character, a whole surrogate pair, the last characters before U+FFFE and after U+FFFF
    const QString Kept = QString::fromUtf8("\t\x7f\xc2\x80\xc2\x9f\xef\xbf\xbd\xf0\x9d\x84\x9e\xef\xbf\xbd\xf0\x90\x80\x80"
                                           "\xf4\x8f\xbf\xbf");
    QString Written, Read;
    for (QChar C : Bad) {
        Written += QStringLiteral("<") + C + QStringLiteral(">");
        Read += QStringLiteral("<") + QChar(QChar::ReplacementCharacter) + QStringLiteral(">");
    }
    Written += Kept + QStringLiteral(" and the rest after a NUL");
    Read += Kept + QStringLiteral(" and the rest after a NUL");
    ASSERT_TRUE(Written.contains(QChar(0)));

    Options.AlertTextString = Written;
    auto *A = new TPeltaro;
    A->m_Name = Written;
    A->m_TextString = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    AlarmList.Add(A);
    SoundList.Add(Written);
    SaveConfigures();
    SaveSoundList();
    const QByteArray Configures = ReadFile(ConfiguresFile());
    const QByteArray Sounds = ReadFile(SoundListFile());
    EXPECT_TRUE(IsWellFormed(Configures)) << "an XML reader apart from ours";
    EXPECT_TRUE(IsWellFormed(Sounds));
    EXPECT_FALSE(Configures.contains("&#")) << "no reference to a character XML 1.0 excludes";

    ResetShared();
    LoadSoundList();
    LoadConfigures();
    EXPECT_EQ(Options.AlertTextString, Read);
    ASSERT_EQ(AlarmList.Count(), 1);
    EXPECT_EQ(AlarmList[0]->m_Name, Read);
    EXPECT_EQ(AlarmList[0]->m_TextString, QString::fromUtf8("x\xef\xbf\xbdy"));
    ASSERT_EQ(SoundList.Count(), 3);
    EXPECT_EQ(SoundList[2], Read);

    // and what was read is saved again as it is
    SaveConfigures();
    SaveSoundList();
    EXPECT_EQ(ReadFile(ConfiguresFile()), Configures);
    EXPECT_EQ(ReadFile(SoundListFile()), Sounds);
}

TEST_F(DataFiles, AnythingButARegularFileIsRefusedWithoutBlocking)
{
    // A load that blocked would hang the test; the alarm ends it instead.
    struct TWatchdog {
        TWatchdog() { ::alarm(20); }
        ~TWatchdog() { ::alarm(0); }
    } Watchdog;
    for (const TFile &F : Files) {
        const QByteArray Path = QFile::encodeName(F.Path());
        const QString Pipe = Home->Path() + "/pipe";
        const auto Expect = [&](const char *What) {
            SCOPED_TRACE(std::string(F.Name) + ": " + What);
            EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() + "\": cannot be read (not a regular file)");
            try {
                F.Save();
                ADD_FAILURE() << "replaced";
            } catch (const EXMLDocError &E) {
                EXPECT_STREQ(E.what(), ('"' + F.Path().toStdString() + "\": cannot be written (not a regular file)").c_str());
            }
        };

        ASSERT_EQ(::mkfifo(Path.constData(), 0600), 0);
        Expect("a named pipe");
        struct stat St {};
        ASSERT_EQ(::lstat(Path.constData(), &St), 0);
        EXPECT_TRUE(S_ISFIFO(St.st_mode));
        ASSERT_EQ(::unlink(Path.constData()), 0);

        ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(Pipe, F.Path()));
        Expect("a link to a named pipe");
        ASSERT_EQ(::stat(QFile::encodeName(Pipe).constData(), &St), 0);
        EXPECT_TRUE(S_ISFIFO(St.st_mode));
        ASSERT_TRUE(QFile::remove(F.Path()));
        ASSERT_TRUE(QFile::remove(Pipe));

        ASSERT_TRUE(QFile::link("/dev/zero", F.Path()));
        EXPECT_EQ(LoadError(F), '"' + F.Path().toStdString() + "\": cannot be read (not a regular file)") << F.Name;
        ASSERT_TRUE(QFile::remove(F.Path()));

        ASSERT_TRUE(QDir().mkdir(F.Path()));
        Expect("a folder");
        ASSERT_TRUE(QDir().rmdir(F.Path()));
    }
    EXPECT_TRUE(DataFolderEntries().isEmpty()) << "no temporary file is left behind";
}
