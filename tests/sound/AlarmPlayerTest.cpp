// The alarm-sound player on the test output: one sound at a time, played once,
// its stop callback only when it ends by itself, and only after it is gone.

#include "LoadSoundFile.h"
#include "SoundTestSupport.h"

#include <climits>

using namespace peltaro;
using namespace soundtest;

class AlarmPlayer : public SoundPlayers {
protected:
    // The tests reach Clip as index 2; index 0 plays the resource written here, and index 1 names
    // a file that is never written.
    void SetUp() override
    {
        SoundPlayers::SetUp();
        SoundList.Add(QStringLiteral("Clip"));
        WriteData(QStringLiteral("Clip.wav"), WavFile(Clip));
        WriteResource(QStringLiteral("Alarm-Clock-1.wav"), WavFile(Samples(300, 11)));
    }

    // A stop callback that records how it was called.
    TOnAlarmPlayerStop Recorder(int &Calls, bool &PlayerGone)
    {
        // PlayerGone records whether ActiveAlarmPlayer was already cleared when the callback ran,
        // which is how the tests check that it comes only after the player is gone.
        return [&Calls, &PlayerGone] {
            ++Calls;
            PlayerGone = ActiveAlarmPlayer == nullptr;
        };
    }

    // A default member initialiser runs at construction, before SetUp writes it to Clip.wav.
    const Bytes Clip = Samples(1000, 10);
};

TEST_F(AlarmPlayer, PlaysTheSoundOnceThenRemovesItselfAndCallsBack)
{
    int Calls = 0;
    bool PlayerGone = false;
    PlayAlarmSound(2, 100, Recorder(Calls, PlayerGone));
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    const HWAVEOUT Device = Output.Newest();
    ASSERT_NE(Device, 0u);
    ASSERT_EQ(Output.Queue(Device).size(), 1u);
    EXPECT_EQ(Output.Queue(Device)[0]->dwBufferLength, Clip.size());

    // All but the last four bytes are played, so the buffer is not done and delivering messages
    // must not call back.
    EXPECT_EQ(Output.Play(Device, Clip.size() - 4), Slice(Clip, 0, Clip.size() - 4));
    DeliverQueued();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Output.Play(Device, 4), Slice(Clip, Clip.size() - 4, 4));
    EXPECT_EQ(Calls, 0) << "the callback waits for the completion message";
    EXPECT_TRUE(Output.Queue(Device).empty()) << "nothing loops the sound";

    // Delivers the completion posted when the last bytes played; a later delivery finds nothing,
    // and the count stays at 1.
    DeliverQueued();
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(PlayerGone);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Output.Devices().empty());
    DeliverQueued();
    EXPECT_EQ(Calls, 1);
}

TEST_F(AlarmPlayer, StopCallbackMayStartTheNextSound)
{
    int SecondCalls = 0;
    bool SecondGone = false;
    // The first callback opens a new player from inside the completion handling of the old one.
    PlayAlarmSound(2, 100, [&] { PlayAlarmSound(0, 50, Recorder(SecondCalls, SecondGone)); });
    Output.FinishNext(Output.Newest());
    DeliverQueued();

    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    ASSERT_EQ(Output.Devices().size(), 1u);
    // Two opens but only one device left open, so the first was closed; index 0's 300 samples of 4
    // bytes make a 1200-byte buffer.
    EXPECT_EQ(Output.OpenCalls(), 2);
    EXPECT_EQ(Output.Queue(Output.Newest())[0]->dwBufferLength, 300u * 4);
    EXPECT_EQ(SecondCalls, 0);

    Output.FinishNext(Output.Newest());
    DeliverQueued();
    EXPECT_EQ(SecondCalls, 1);
    EXPECT_TRUE(SecondGone);
}

TEST_F(AlarmPlayer, StoppedOrReplacedSoundNeverCallsBack)
{
    int Calls = 0;
    bool PlayerGone = false;

    PlayAlarmSound(2, 100, Recorder(Calls, PlayerGone));
    StopAlarmSound();
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Output.Devices().empty());

    PlayAlarmSound(2, 100, Recorder(Calls, PlayerGone));
    const HWAVEOUT First = Output.Newest();
    // Replacing a player closes its device without calling its callback, and the new device is a
    // different handle.
    PlayAlarmSound(0, 100, nullptr);
    ASSERT_EQ(Output.Devices().size(), 1u);
    EXPECT_NE(Output.Newest(), First);

    // A completion already posted when the sound is stopped is never delivered.
    PlayAlarmSound(2, 100, Recorder(Calls, PlayerGone));
    Output.FinishNext(Output.Newest());
    StopAlarmSound();

    DeliverQueued();
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
}

TEST_F(AlarmPlayer, WithoutAPlayerStopAndVolumeDoNothing)
{
    StopAlarmSound();
    SetAlarmSoundVolume(50);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Output.OpenCalls(), 0);
}

TEST_F(AlarmPlayer, VolumeWordOfTheStartAndOfLaterChanges)
{
    // A new device's own volume shows whether the player set one.
    Output.StartVolume = 0x12345678;
    struct Case {
        std::int32_t Volume;
        DWORD Word;
    };
    // Each half of the word is 65535 × Volume / 100, truncated: 5 gives 3276 (0x0CCC) and 99 gives
    // 64879 (0xFD6F). At 100 the device keeps the volume it opened with.
    const Case Cases[] = {
        {100, 0x12345678}, {5, 0x0CCC0CCC}, {50, 0x7FFF7FFF}, {99, 0xFD6FFD6F}, {0, 0},
        // From a hand-edited settings file: clamped to 0 .. 100.
        {-20, 0}, {101, 0xFFFFFFFF}, {INT_MAX, 0xFFFFFFFF}, {INT_MIN, 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Volume);
        PlayAlarmSound(2, C.Volume, nullptr);
        EXPECT_EQ(Output.Volume(Output.Newest()), C.Word);
    }

    PlayAlarmSound(2, 50, nullptr);
    // Once a player runs, 100 and values above it write the full 0xFFFFFFFF rather than leaving
    // the word alone.
    for (const Case &C : {Case{100, 0xFFFFFFFF}, Case{5, 0x0CCC0CCC}, Case{50, 0x7FFF7FFF}, Case{250, 0xFFFFFFFF}}) {
        SCOPED_TRACE(C.Volume);
        SetAlarmSoundVolume(C.Volume);
        EXPECT_EQ(Output.Volume(Output.Newest()), C.Word);
    }
}

TEST_F(AlarmPlayer, PlaysAtItsVolume)
{
    PlayAlarmSound(2, 50, nullptr);
    const Bytes Played = Output.Play(Output.Newest(), Clip.size());
    for (std::size_t I = 0; I < Clip.size(); I += 2) {
        std::int16_t In, Out;
        std::memcpy(&In, &Clip[I], 2);
        std::memcpy(&Out, &Played[I], 2);
        // At 50 each 16-bit sample comes out half as large, to within one for rounding.
        ASSERT_NEAR(Out, In / 2.0, 1.0) << "sample " << I / 2;
    }
}

TEST_F(AlarmPlayer, WithoutADeviceThePlayerStaysSilentUntilStopped)
{
    Output.FailOpen = true;
    int Calls = 0;
    bool PlayerGone = false;
    // The index lies past the list's end; a player without a device reads no file, so nothing is raised.
    EXPECT_NO_THROW(PlayAlarmSound(7, 50, Recorder(Calls, PlayerGone)));
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    // Handle 0 marks a player with no device; volume changes and message delivery leave it in
    // place until StopAlarmSound.
    EXPECT_EQ(ActiveAlarmPlayer->WaveOut(), 0u);
    EXPECT_EQ(Output.OpenCalls(), 1);
    SetAlarmSoundVolume(50);
    DeliverQueued();
    EXPECT_NE(ActiveAlarmPlayer, nullptr);
    StopAlarmSound();
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Calls, 0);
}

TEST_F(AlarmPlayer, IndexPastTheListEndsThePlayerAndReachesTheCaller)
{
    int Calls = 0;
    bool PlayerGone = false;
    PlayAlarmSound(2, 100, Recorder(Calls, PlayerGone));
    try {
        // Index 3 is one past the three entries. The error comes after a device was opened, as
        // OpenCalls shows, and the first player is gone too, so neither callback runs.
        PlayAlarmSound(3, 100, Recorder(Calls, PlayerGone));
        ADD_FAILURE() << "no error raised";
    } catch (const EStringListError &E) {
        EXPECT_STREQ(E.what(), "List index out of bounds (3)");
    }
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Output.OpenCalls(), 2);
    EXPECT_TRUE(Output.Devices().empty()) << "the partly built player closes its device";
    DeliverQueued();
    EXPECT_EQ(Calls, 0);
}

TEST_F(AlarmPlayer, MissingSoundFilePlaysNothingAndEndsAtOnce)
{
    int Calls = 0;
    bool PlayerGone = false;
    PlayAlarmSound(1, 100, Recorder(Calls, PlayerGone));  // Alarm-Clock-2.wav is not there
    const HWAVEOUT Device = Output.Newest();
    ASSERT_EQ(Output.Queue(Device).size(), 1u);
    EXPECT_EQ(Output.Queue(Device)[0]->dwBufferLength, 0u);
    // The buffer is empty, so the output yields 16 zero bytes; the completion still comes, so the
    // callback runs once.
    EXPECT_EQ(Output.Play(Device, 16), Bytes(16, 0));
    DeliverQueued();
    EXPECT_EQ(Calls, 1);
    EXPECT_TRUE(PlayerGone);
}
