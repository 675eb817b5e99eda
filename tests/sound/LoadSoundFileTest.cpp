// The readers of the sound files: which file a sound index names, how much of it
// is loaded, and what the tick reader leaves in the tick buffer.

#include "LoadSoundFile.h"
#include "LoadTickFile.h"
#include "SoundTestSupport.h"

#include <climits>
#include <memory>

using namespace peltaro;
using namespace soundtest;

namespace {

// A header with fields the reader must leave alone.
WAVEHDR MarkedHeader()
{
    // Each field gets its own nonzero value, so ExpectOtherFieldsKept can tell whether
    // LoadSoundFile touched anything but lpData and dwBufferLength; those two start null and 0
    // from the value-initialisation.
    WAVEHDR H{};
    H.dwBytesRecorded = 11;
    H.dwUser = 22;
    H.dwFlags = 0x40;
    H.dwLoops = 33;
    return H;
}

void ExpectOtherFieldsKept(const WAVEHDR &H)
{
    EXPECT_EQ(H.dwBytesRecorded, 11u);
    EXPECT_EQ(H.dwUser, 22u);
    EXPECT_EQ(H.dwFlags, 0x40u);
    EXPECT_EQ(H.dwLoops, 33u);
}

struct LoadedBlock {
    // Takes over lpData, so the block is released with delete[] when the case or test ends, even
    // on continue or a failed ASSERT; a null lpData leaves it empty.
    explicit LoadedBlock(WAVEHDR &H) : Data(H.lpData) {}
    std::unique_ptr<char[]> Data;
};

} // namespace

class SoundFileReader : public SoundFolders {
protected:
    void SetUp() override
    {
        SoundFolders::SetUp();
        SoundList.Add(QStringLiteral("Clip"));
    }
};

TEST_F(SoundFileReader, LoadsWholeFramesAfterTheFirst46Bytes)
{
    struct Case {
        std::size_t FileSize;
        bool Loads;
        DWORD Length;
    };
    // The length expected is (size − 46) rounded down to whole 4-byte frames: 47 gives 1 → 0, 50
    // gives 4 → 4, 46 + 15 gives 15 → 12. From 47 bytes on a block is handed over even when its
    // length is 0; at 46 or less nothing is.
    const Case Cases[] = {
        {0, false, 0},       {45, false, 0},      {46, false, 0},      {47, true, 0},
        {48, true, 0},       {49, true, 0},       {50, true, 4},       {46 + 12, true, 12},
        {46 + 13, true, 12}, {46 + 14, true, 12}, {46 + 15, true, 12}, {46 + 4000, true, 4000},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.FileSize);
        Bytes File(C.FileSize);
        // 31 is odd, so within any 256 bytes no value repeats, and a slice read from the wrong
        // offset fails the comparison.
        for (std::size_t I = 0; I < File.size(); ++I)
            File[I] = static_cast<std::uint8_t>(I * 31 + 7);
        WriteData(QStringLiteral("Clip.wav"), File);

        WAVEHDR H = MarkedHeader();
        // Index 2 names Clip.wav in the data folder, as the next test checks through
        // SoundFileName.
        LoadSoundFile(2, H);
        LoadedBlock Owned(H);
        // Checked before the branch, so the cases that load nothing must keep these fields too.
        ExpectOtherFieldsKept(H);
        if (!C.Loads) {
            EXPECT_EQ(H.lpData, nullptr);
            EXPECT_EQ(H.dwBufferLength, 0u);
            continue;
        }
        ASSERT_NE(H.lpData, nullptr);
        ASSERT_EQ(H.dwBufferLength, C.Length);
        // The loaded bytes must be the file's bytes from offset 46 on, with any partial frame at
        // the end dropped.
        EXPECT_EQ(Block(H.lpData, H.dwBufferLength), Slice(File, 46, C.Length));
    }
}

TEST_F(SoundFileReader, IndexNamesBuiltInOrImportedFile)
{
    // Distinct seeds give each file different data, so loading the wrong file for an index fails
    // the byte comparison.
    const Bytes One = WavFile(Samples(10, 1));
    const Bytes Two = WavFile(Samples(10, 2));
    const Bytes Clip = WavFile(Samples(10, 3));
    WriteResource(QStringLiteral("Alarm-Clock-1.wav"), One);
    WriteResource(QStringLiteral("Alarm-Clock-2.wav"), Two);
    WriteData(QStringLiteral("Clip.wav"), Clip);
    // Entries 0 and 1 name no file: the built-in sounds come from the resource folder.
    WriteData(QStringLiteral("Default(1).wav"), WavFile(Samples(10, 4)));
    WriteData(QStringLiteral("Default(2).wav"), WavFile(Samples(10, 5)));

    struct Case {
        std::int32_t Index;
        const Bytes *File;  // null: nothing loaded
    };
    // Index 0 reads Alarm-Clock-1.wav and 1 reads Alarm-Clock-2.wav from the resource folder, not
    // the Default files in the data folder; negative indexes load nothing.
    const Case Cases[] = {{0, &One}, {1, &Two}, {2, &Clip}, {-1, nullptr}, {-7, nullptr}, {INT_MIN, nullptr}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Index);
        WAVEHDR H = MarkedHeader();
        LoadSoundFile(C.Index, H);
        LoadedBlock Owned(H);
        ExpectOtherFieldsKept(H);
        if (!C.File) {
            EXPECT_EQ(H.lpData, nullptr);
            EXPECT_EQ(H.dwBufferLength, 0u);
            continue;
        }
        ASSERT_NE(H.lpData, nullptr);
        // Each file holds 10 frames, 40 bytes, so the whole data part from offset 46 is loaded
        // with nothing cut.
        EXPECT_EQ(Block(H.lpData, H.dwBufferLength), Slice(*C.File, 46, C.File->size() - 46));
    }
    // A negative index still yields a name, index + 1 giving Alarm-Clock-0.wav for -1; it is the
    // missing file that leaves the header empty.
    EXPECT_EQ(SoundFileName(-1), ResourcePath + "Alarm-Clock-0.wav");
    EXPECT_EQ(SoundFileName(2), DataPath + "Clip.wav");
}

TEST_F(SoundFileReader, IndexPastTheListRaisesBeforeAnyFileIsRead)
{
    // The list holds entries 0 to 2, so 3 is the first index past its end.
    for (std::int32_t Index : {3, 4, 1000}) {
        SCOPED_TRACE(Index);
        WAVEHDR H = MarkedHeader();
        try {
            LoadSoundFile(Index, H);
            ADD_FAILURE() << "no error raised";
        } catch (const EStringListError &E) {
            EXPECT_EQ(std::string(E.what()), "List index out of bounds (" + std::to_string(Index) + ")");
        }
        // The header stays untouched when the error is raised.
        EXPECT_EQ(H.lpData, nullptr);
        EXPECT_EQ(H.dwBufferLength, 0u);
    }
}

TEST_F(SoundFileReader, ReadsAnyFileFromByte46)
{
    // A common 44-byte header: the reader still skips 46 bytes and so loses the first half frame.
    Bytes File = WavFile(Samples(100, 6));
    // Removing bytes 36 and 37 shortens the header to 44 bytes. With 100 frames the file is 444
    // bytes; 444 − 46 = 398, rounded down to 396.
    File.erase(File.begin() + 36, File.begin() + 38);
    WriteData(QStringLiteral("Clip.wav"), File);
    WAVEHDR H{};
    LoadSoundFile(2, H);
    LoadedBlock Owned(H);
    ASSERT_EQ(H.dwBufferLength, (File.size() - 46) & ~std::size_t{3});
    EXPECT_EQ(Block(H.lpData, H.dwBufferLength), Slice(File, 46, H.dwBufferLength));
}

TEST_F(SoundFileReader, EachLoadGetsItsOwnBlock)
{
    const Bytes File = WavFile(Samples(50, 7));
    WriteData(QStringLiteral("Clip.wav"), File);
    WAVEHDR First{}, Second{};
    LoadSoundFile(2, First);
    LoadSoundFile(2, Second);
    // Both blocks are owned, so both get released; distinct pointers show a load gets no block
    // shared with an earlier one.
    LoadedBlock OwnedFirst(First), OwnedSecond(Second);
    ASSERT_NE(First.lpData, nullptr);
    EXPECT_NE(First.lpData, Second.lpData);
    EXPECT_EQ(Block(First.lpData, First.dwBufferLength), Block(Second.lpData, Second.dwBufferLength));
}

TEST_F(SoundFileReader, SizeFrom2GiBReadsAsNegativeAndLoadsNothing)
{
    QFile File(DataPath + "Clip.wav");
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // 2^31 + 60 bytes is past the largest signed 32-bit value, the case this test is about.
    if (!File.resize(qint64{1} << 31 | 60))  // sparse: takes no room on disk
        GTEST_SKIP() << "the temporary folder takes no file of 2 GiB";
    File.close();
    WAVEHDR H{};
    LoadSoundFile(2, H);
    EXPECT_EQ(H.lpData, nullptr);
    EXPECT_EQ(H.dwBufferLength, 0u);
    QFile::remove(DataPath + "Clip.wav");
}

class TickFileReader : public SoundFolders {
protected:
    // The tick buffer with a guard behind it, all marked so untouched bytes show.
    Bytes Buffer = Bytes(TICK_BUFFER_SIZE + 64, 0xA5);
    Bytes Read()
    {
        // The reader gets a raw pointer to the start; the 64 guard bytes after TICK_BUFFER_SIZE
        // show any write past the tick buffer.
        LoadTickFile(reinterpret_cast<char *>(Buffer.data()));
        return Buffer;
    }
};

TEST_F(TickFileReader, ReadsTheFirstSecondOfTheChosenTick)
{
    // Tick1.wav holds other data, so only a reader that maps index 2 to Tick3.wav (index + 1)
    // passes; only the first TICK_BUFFER_SIZE bytes of the 1.5 s may land.
    const Bytes Long = Samples(44100 * 3 / 2, 1);  // a second and a half
    WriteResource(QStringLiteral("Tick1.wav"), WavFile(Samples(44100, 9)));
    WriteResource(QStringLiteral("Tick3.wav"), WavFile(Long));
    Options.TickIndex = 2;
    const Bytes After = Read();
    EXPECT_EQ(Slice(After, 0, TICK_BUFFER_SIZE), Slice(Long, 0, TICK_BUFFER_SIZE));
    EXPECT_EQ(Slice(After, TICK_BUFFER_SIZE, 64), Bytes(64, 0xA5));
}

TEST_F(TickFileReader, ShortTickFillsOnlyTheStart)
{
    const Bytes Short = Samples(250, 2);
    // 250 frames are 1000 bytes, far less than a buffer; index 4 names Tick5.wav.
    WriteResource(QStringLiteral("Tick5.wav"), WavFile(Short));
    Options.TickIndex = 4;
    const Bytes After = Read();
    EXPECT_EQ(Slice(After, 0, Short.size()), Short);
    EXPECT_EQ(Slice(After, Short.size(), After.size() - Short.size()), Bytes(After.size() - Short.size(), 0xA5));
}

TEST_F(TickFileReader, MissingOrUnknownTickReadsNothing)
{
    for (int Number = 1; Number <= 5; ++Number)
        WriteResource(QStringLiteral("Tick%1.wav").arg(Number), WavFile(Samples(100, Number)));
    // Tick0.wav and Tick6.wav would be the files of -1 and 5, if they existed.
    for (std::int32_t Index : {-1, 5, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(Index);
        Options.TickIndex = Index;
        // The whole buffer, guard included, must keep its 0xA5 marks.
        EXPECT_EQ(Read(), Bytes(TICK_BUFFER_SIZE + 64, 0xA5));
    }
    // With Tick2.wav gone, index 1 names a missing file while the others remain.
    QFile::remove(ResourcePath + "Tick2.wav");
    Options.TickIndex = 1;
    EXPECT_EQ(Read(), Bytes(TICK_BUFFER_SIZE + 64, 0xA5));
}

// The program's folder moved while it runs: the built-in alarm sounds and the ticks are
// read from the Resource folder beside the program's file as it is now, not from the
// folder it started in, which no longer holds them.
class MovedProgramFolder : public TickFileReader {
protected:
    void SetUp() override
    {
        TickFileReader::SetUp();
        SoundList.Add(QStringLiteral("Clip"));
        // ExeName and ResourcePath describe the start folder app/; ProgramLink names a link to the
        // file under "moved app/", where the resources must be looked for. TearDown restores both
        // settings.
        SavedExeName = ExeName;
        ExeName = Home.Path() + "/app/peltaro";
        ResourcePath = Home.Path() + "/app/Resource/";
        ASSERT_TRUE(QDir().mkpath(ResourcePath));
        ASSERT_TRUE(QDir().mkpath(Moved + "Resource"));
        WriteBytes(Moved + "peltaro", Bytes{1});
        ASSERT_TRUE(QFile::link(Moved + "peltaro", Home.Path() + "/self"));
        ProgramLink = Home.Path() + "/self";
    }
    void TearDown() override
    {
        // Restored before the base TearDown so later tests see the program's own link and name
        // again.
        ProgramLink = QStringLiteral("/proc/self/exe");
        ExeName = SavedExeName;
        TickFileReader::TearDown();
    }
    QString Moved = Home.Path() + "/moved app/";
    QString SavedExeName;
};

TEST_F(MovedProgramFolder, BuiltInSoundsAndTicksComeFromWhereTheProgramIsNow)
{
    const Bytes Alarm = Samples(300, 3), Tick = Samples(200, 4);
    WriteBytes(Moved + "Resource/Alarm-Clock-1.wav", WavFile(Alarm));
    WriteBytes(Moved + "Resource/Tick1.wav", WavFile(Tick));
    EXPECT_EQ(SoundFileName(0).toStdString(), (Moved + "Resource/Alarm-Clock-1.wav").toStdString());
    EXPECT_EQ(SoundFileName(2), DataPath + "Clip.wav");  // the data folder did not move

    WAVEHDR H = MarkedHeader();
    LoadSoundFile(0, H);
    LoadedBlock Owned(H);
    ASSERT_NE(H.lpData, nullptr);
    // 300 frames are 1200 bytes, whole frames, so the entire data part loads.
    EXPECT_EQ(Block(H.lpData, H.dwBufferLength), Alarm);

    Options.TickIndex = 0;
    EXPECT_EQ(Slice(Read(), 0, Tick.size()), Tick);

    // Moved back: the folder of the start again.
    ASSERT_TRUE(QFile::remove(Home.Path() + "/self"));
    // The link now leads back to ExeName; the file is written so the link's target exists, and the
    // name must again come from the start's ResourcePath.
    ASSERT_TRUE(QFile::link(ExeName, Home.Path() + "/self"));
    WriteBytes(ExeName, Bytes{1});
    EXPECT_EQ(SoundFileName(1).toStdString(), (ResourcePath + "Alarm-Clock-2.wav").toStdString());
}
