/*
 * Tests reading and writing the sound list file and the binding that maps its XML. Each fixture
 * test writes or reads the file at SoundListPath, calls LoadSoundList or SaveSoundList, then
 * compares the shared SoundList through Names. The binding tests work on TXMLAlermSoundsType
 * directly: one on a new document, one on a loaded one.
 */
#include "CoreDataFixture.h"
#include "XMLSoundList.h"

#include <QFileInfo>

using namespace peltaro;

namespace {

class SoundListFile : public CoreData {
protected:
    // Copies SoundList in index order, so a whole list can be compared with one QStringList and a
    // failure shows every entry.
    static QStringList Names()
    {
        QStringList L;
        for (int I = 0; I < SoundList.Count(); ++I)
            L << SoundList[I];
        return L;
    }
};

} // namespace

TEST_F(SoundListFile, NoFileOrNoItemsLeavesTheTwoBuiltInSounds)
{
    // Even with no file at all, loading gives the two built-in entries; a root with no items gives
    // the same.
    LoadSoundList();
    EXPECT_EQ(Names(), (QStringList{"Default(1)", "Default(2)"}));
    WriteFile(SoundListPath(), R"(<?xml version="1.0" encoding="UTF-8"?><AlermSounds/>)");
    LoadSoundList();
    EXPECT_EQ(Names(), (QStringList{"Default(1)", "Default(2)"}));
}

TEST_F(SoundListFile, ItemsAreAppendedInFileOrderAsTheyStand)
{
    // Mixes direct Sound items with other elements, a comment, an empty Sound, a lowercase sound
    // tag and a Sound nested under another element. Only the direct Sound children count, kept as
    // written, including a case duplicate and a name differing from a built-in only by case.
    WriteFile(SoundListPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlermSounds>\n"
                               "  <Sound>Bells</Sound>\n  <Other>skipped</Other>\n  <Sound>bELLS</Sound>\n"
                               "  <!-- between -->\n  <Sound/>\n  <sound>not an item</sound>\n"
                               "  <Sound>default(1)</Sound>\n  <Other><Sound>nested</Sound></Other>\n</AlermSounds>\n");
    LoadSoundList();
    EXPECT_EQ(Names(), (QStringList{"Default(1)", "Default(2)", "Bells", "bELLS", "", "default(1)"}));
    // IndexOf ignores case and returns the first match, so both spellings find "Bells" at 2 and
    // never "bELLS" at 3.
    EXPECT_EQ(SoundList.IndexOf("BELLS"), 2);
    EXPECT_EQ(SoundList.IndexOf("bELLS"), 2);
}

TEST_F(SoundListFile, OnlyTheImportedNamesAreSavedAndComeBackUnchanged)
{
    SaveSoundList();
    // With only the built-ins present, saving writes an empty root.
    EXPECT_EQ(ReadFile(SoundListPath()), R"(<?xml version="1.0" encoding="UTF-8"?><AlermSounds/>)");
    LoadSoundList();
    EXPECT_EQ(SoundList.Count(), 2);

    // These names exercise escaping of &, <, >, quotes and "]]>", non-ASCII text including a
    // character outside the basic plane, and empty and all-space names whose spaces must survive
    // the round trip.
    const QStringList Imported = {QString::fromUtf8("Rock & <Roll> \"live\" 'x' ]]>"), QString::fromUtf8("Ärger 𝄞 ☕"),
                                  "", "  ", " padded "};
    for (const QString &N : Imported)
        SoundList.Add(N);
    SaveSoundList();
    const QByteArray File = ReadFile(SoundListPath());
    EXPECT_TRUE(File.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?><AlermSounds><Sound>Rock &amp; &lt;Roll&gt;)"))
        << File.toStdString();
    EXPECT_FALSE(File.contains("Default(")) << "the built-in sounds are never stored";

    // Empties the in-memory lists, so the reload shows only what the file gave.
    ResetShared();
    LoadSoundList();
    EXPECT_EQ(Names(), QStringList({"Default(1)", "Default(2)"}) + Imported);
}

TEST_F(SoundListFile, ADamagedFileRaisesNamingItAndStaysAsItWas)
{
    struct Case {
        QByteArray File;
        const char *Says;
    } Cases[] = {
        {"", "not well-formed"},
        {"<AlermSounds><Sound>a</AlermSounds>", "not well-formed"},
        {"<SoundList><Sound>a</Sound></SoundList>", "root element is SoundList, not AlermSounds"},
        {"<AlermSounds><Sound>a<b/></Sound></AlermSounds>", "AlermSounds/Sound holds more than a single piece of text"},
        {"<AlermSounds><Sound>x</Sound><Sound>a<!--c--></Sound></AlermSounds>", "AlermSounds/Sound[2] holds more"},
        {"<AlermSounds><Sound>Gl\xf6" "ckchen</Sound></AlermSounds>", "a byte that is not UTF-8"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.File.toStdString());
        ResetShared();
        WriteFile(SoundListPath(), C.File);
        try {
            LoadSoundList();
            ADD_FAILURE() << "no error";
        } catch (const EXMLDocError &E) {
            const std::string Text = E.what();
            EXPECT_NE(Text.find(SoundListPath().toStdString()), std::string::npos) << Text;
            EXPECT_NE(Text.find(C.Says), std::string::npos) << Text;
        }
        // A failed load leaves the file byte for byte as written.
        EXPECT_EQ(ReadFile(SoundListPath()), C.File);
    }
}

TEST_F(SoundListFile, AFailedSaveRaisesAndLeavesTheOldFile)
{
    const QByteArray Old = "<AlermSounds><Sound>kept</Sound></AlermSounds>";
    WriteFile(SoundListPath(), Old);
    // Moving the data directory away makes the save fail; it is moved back before the old file is
    // compared.
    ASSERT_TRUE(QFile::rename(DataPath, DataPath.chopped(1) + " moved"));
    SoundList.Add("new");
    EXPECT_THROW(SaveSoundList(), EXMLDocError);
    ASSERT_TRUE(QFile::rename(DataPath.chopped(1) + " moved", DataPath));
    EXPECT_EQ(ReadFile(SoundListPath()), Old);
}

TEST(SoundListBinding, CountsOnlySoundItems)
{
    TXMLAlermSoundsType Sounds = NewSoundListDocument();
    EXPECT_EQ(Sounds.Count(), 0);
    const TXMLNode Item = Sounds.AddSound("a&b");
    EXPECT_EQ(Item.NodeText(), "a&b");
    Sounds.AddSound("");
    ASSERT_EQ(Sounds.Count(), 2);
    EXPECT_EQ(Sounds.GetSound(1), "");
    // Indexes count Sound items only, so with two items index 2 is out of range.
    EXPECT_THROW(Sounds.GetSound(2), std::out_of_range);
}

TEST_F(SoundListFile, ALoadedItemTakesANewName)
{
    WriteFile(SoundListPath(), "<AlermSounds><Sound>one</Sound><x/><Sound>two</Sound></AlermSounds>");
    TXMLAlermSoundsType Sounds = LoadSoundListDocument(SoundListPath());
    const TXMLNode Second = Sounds.AddSound("three");
    // A second wrapper on the same document, built from the first Sound child; its edit shows
    // through Sounds, so both see one tree.
    TXMLNode First(Sounds.OwnerDocument(), Sounds.OwnerDocument()->DocumentElement().child("Sound"));
    First.SetNodeText("uno");
    ASSERT_EQ(Sounds.Count(), 3);
    EXPECT_EQ(Sounds.GetSound(0), "uno");
    EXPECT_EQ(Sounds.GetSound(1), "two");
    EXPECT_EQ(Sounds.GetSound(2), "three");
    // The first 21 characters are dropped so only the element tree is compared. The non-Sound
    // element stays in place and the new item follows the last one.
    EXPECT_EQ(QByteArray::fromStdString(Sounds.OwnerDocument()->SaveToString()).mid(21),
              "<AlermSounds><Sound>uno</Sound><x/><Sound>two</Sound><Sound>three</Sound></AlermSounds>");
}
