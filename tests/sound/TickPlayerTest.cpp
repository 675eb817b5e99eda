// The tick player on the test output: three one-second buffers cycling, one
// countdown step per finished buffer, and reloads in place while queued.

#include "SoundTestSupport.h"

using namespace peltaro;
using namespace soundtest;

namespace {

// Stands in for the main window's countdown step.
class StepCounter final : public TTickTimerReceiver {
public:
    // The count goes up first, so OnStep sees the number of the step now running, 2 on the second.
    void OnTickTimer() override
    {
        ++Steps;
        if (OnStep)
            OnStep(Steps);
    }
    int Steps = 0;
    std::function<void(int)> OnStep;
};

} // namespace

// Tick1.wav to Tick3.wav hold First, Second and Short, and TickIndex 0 picks Tick1.wav; each step
// reaches Counter through TickTimerReceiver.
class TickPlayer : public SoundPlayers {
protected:
    void SetUp() override
    {
        SoundPlayers::SetUp();
        WriteResource(QStringLiteral("Tick1.wav"), WavFile(First));
        WriteResource(QStringLiteral("Tick2.wav"), WavFile(Second));
        WriteResource(QStringLiteral("Tick3.wav"), WavFile(Short));
        Options.TickIndex = 0;
        Options.TickVolume = 100;
        TickTimerReceiver = &Counter;
    }

    HWAVEOUT Start()
    {
        StartTickPlayer();
        // The device the start just opened.
        return Output.Newest();
    }
    std::vector<Bytes> Buffers(HWAVEOUT Device) const
    {
        std::vector<Bytes> Contents;
        for (const WAVEHDR *H : Output.Queue(Device))
            Contents.push_back(Block(H->lpData, H->dwBufferLength));
        return Contents;
    }

    // First is 1.5 s, so a buffer holds only its first TICK_BUFFER_SIZE bytes; Second fills a
    // buffer exactly; Short is 1000 frames, 4000 bytes.
    const Bytes First = Samples(44100 * 3 / 2, 1);  // longer than a second
    const Bytes Second = Samples(44100, 2);
    const Bytes Short = Samples(1000, 3);
    const Bytes FirstSecond = Slice(First, 0, TICK_BUFFER_SIZE);
    StepCounter Counter;
};

TEST_F(TickPlayer, StartQueuesThreeSecondsOfTheTick)
{
    const HWAVEOUT Device = Start();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    ASSERT_NE(Device, 0u);
    const auto Queue = Output.Queue(Device);
    ASSERT_EQ(Queue.size(), 3u);
    // Three separate blocks, not one block queued three times.
    EXPECT_NE(Queue[0]->lpData, Queue[1]->lpData);
    EXPECT_NE(Queue[1]->lpData, Queue[2]->lpData);
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, FirstSecond);
    EXPECT_EQ(Counter.Steps, 0);
    EXPECT_TRUE(TickPlayerClocksCountdown()) << "the device clocks the countdown";
}

TEST_F(TickPlayer, EachFinishedBufferGoesBackInTheQueueAndStepsOnce)
{
    const HWAVEOUT Device = Start();
    const auto Initial = Output.Queue(Device);
    for (int Second = 1; Second <= 7; ++Second) {
        SCOPED_TRACE(Second);
        // The step comes only when the posted completion is delivered, not when the device
        // finishes the buffer.
        EXPECT_EQ(Output.FinishNext(Device), FirstSecond);
        EXPECT_EQ(Output.Queue(Device).size(), 2u);
        EXPECT_EQ(Counter.Steps, Second - 1);
        DeliverQueued();
        EXPECT_EQ(Counter.Steps, Second);
        const auto Queue = Output.Queue(Device);
        ASSERT_EQ(Queue.size(), 3u);
        for (std::size_t I = 0; I < 3; ++I)
            EXPECT_EQ(Queue[I], Initial[(static_cast<std::size_t>(Second) + I) % 3]);
    }
}

TEST_F(TickPlayer, StepThatStopsTheCountdownEndsThePlayerInsideItsCompletion)
{
    // Stops the player from inside the receiver while the completion of the second buffer is being
    // handled.
    Counter.OnStep = [](int Step) {
        if (Step == 2)
            StopTickPlayer();
    };
    const HWAVEOUT Device = Start();
    Output.FinishNext(Device);
    DeliverQueued();
    Output.FinishNext(Device);
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 2);
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    // The device is closed and nothing left queued brings a third step.
    EXPECT_TRUE(Output.Devices().empty());
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 2);
}

TEST_F(TickPlayer, NoStepFollowsAStopOrARestart)
{
    // Completions already posted when the player goes are never delivered.
    HWAVEOUT Device = Start();
    // The completion is posted but not delivered before the stop.
    Output.FinishNext(Device);
    StopTickPlayer();
    EXPECT_TRUE(Output.Devices().empty());
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 0);

    Device = Start();
    // Half a buffer then the rest of it finishes; the completion posted for the old device must
    // not reach the new player.
    Output.Play(Device, TICK_BUFFER_SIZE / 2);
    Output.FinishNext(Device);
    StartTickPlayer();
    ASSERT_EQ(Output.Devices().size(), 1u);
    EXPECT_NE(Output.Newest(), Device);
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 0);
    // The new player begins a fresh second.
    EXPECT_EQ(Output.Play(Output.Newest(), TICK_BUFFER_SIZE - 4), Slice(FirstSecond, 0, TICK_BUFFER_SIZE - 4));
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 0);
    // With these last 4 bytes the new player's first buffer ends, and only that brings step 1.
    Output.Play(Output.Newest(), 4);
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 1);
}

TEST_F(TickPlayer, ReloadRewritesTheQueuedBuffersWithoutAPause)
{
    const HWAVEOUT Device = Start();
    // Half of the head buffer is played before the reload.
    EXPECT_EQ(Output.Play(Device, TICK_BUFFER_SIZE / 2), Slice(FirstSecond, 0, TICK_BUFFER_SIZE / 2));
    const auto Before = Output.Queue(Device);
    std::vector<DWORD> FlagsBefore;
    for (const WAVEHDR *H : Before)
        FlagsBefore.push_back(H->dwFlags);

    Options.TickIndex = 1;
    ReloadTick();
    // The same headers in the same order with the same flags: the samples are rewritten in place,
    // with no reset and no new write.
    EXPECT_EQ(Output.Queue(Device), Before) << "the queue is left as it was";
    for (std::size_t I = 0; I < Before.size(); ++I)
        EXPECT_EQ(Before[I]->dwFlags, FlagsBefore[I]);
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, Second);
    // The buffer under way goes on with the new sound from where it was.
    EXPECT_EQ(Output.FinishNext(Device), Slice(Second, TICK_BUFFER_SIZE / 2, TICK_BUFFER_SIZE / 2));
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 1);
    // The reload opened no second device.
    EXPECT_EQ(Output.OpenCalls(), 1);
}

TEST_F(TickPlayer, ShortOrMissingTickKeepsWhatTheBuffersHeld)
{
    // A new player's buffers start as silence.
    Options.TickIndex = 2;
    HWAVEOUT Device = Start();
    Bytes Expected = Short;
    // Short fills 4000 bytes; the rest of each new buffer is zero.
    Expected.resize(TICK_BUFFER_SIZE, 0);
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, Expected);

    // A reload keeps the tail of the earlier tick.
    Options.TickIndex = 0;
    ReloadTick();
    Options.TickIndex = 2;
    ReloadTick();
    Expected = FirstSecond;
    // Short overwrites only its first 4000 bytes, so the tail of FirstSecond from the reload of
    // index 0 stays.
    std::copy(Short.begin(), Short.end(), Expected.begin());
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, Expected);

    // A missing tick changes nothing, and the ticking goes on.
    Options.TickIndex = 4;
    ReloadTick();
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, Expected);
    StartTickPlayer();
    Device = Output.Newest();
    for (const Bytes &Buffer : Buffers(Device))
        EXPECT_EQ(Buffer, Bytes(TICK_BUFFER_SIZE, 0));
    Output.FinishNext(Device);
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 1);
}

TEST_F(TickPlayer, VolumeWordOfTheStartAndOfLaterChanges)
{
    // At 100 the start leaves the output's own word as it was; other levels set both channels to
    // level × 65535 / 100: 50 gives 32767 = 0x7FFF, 5 gives 3276 = 0x0CCC. Levels below 0 give 0,
    // above 100 give 0xFFFF.
    Output.StartVolume = 0x12345678;
    struct Case {
        std::int32_t Volume;
        DWORD Word;
    };
    for (const Case &C : {Case{100, 0x12345678}, Case{50, 0x7FFF7FFF}, Case{5, 0x0CCC0CCC}, Case{-3, 0},
                          Case{1000, 0xFFFFFFFF}}) {
        SCOPED_TRACE(C.Volume);
        Options.TickVolume = C.Volume;
        EXPECT_EQ(Output.Volume(Start()), C.Word);
    }
    for (const Case &C : {Case{100, 0xFFFFFFFF}, Case{5, 0x0CCC0CCC}, Case{50, 0x7FFF7FFF}}) {
        SCOPED_TRACE(C.Volume);
        Options.TickVolume = C.Volume;
        // Unlike the start, a later change at 100 writes the full word 0xFFFFFFFF.
        ApplyTickVolume();
        EXPECT_EQ(Output.Volume(Output.Newest()), C.Word);
    }
}

TEST_F(TickPlayer, WithoutAPlayerTheProceduresDoNothing)
{
    ReloadTick();
    ApplyTickVolume();
    StopTickPlayer();
    EXPECT_EQ(ActiveTickPlayer, nullptr);
    // No device is ever opened by these calls.
    EXPECT_EQ(Output.OpenCalls(), 0);
    EXPECT_FALSE(TickPlayerClocksCountdown());
}

TEST_F(TickPlayer, WithoutADeviceNoStepEverComesAndTheCountdownIsLeftToTheTimer)
{
    // Makes waveOutOpen of the test output fail, so the player exists with no device.
    Output.FailOpen = true;
    StartTickPlayer();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    EXPECT_EQ(ActiveTickPlayer->WaveOut(), 0u);
    EXPECT_FALSE(TickPlayerClocksCountdown());
    ApplyTickVolume();
    ReloadTick();
    DeliverQueued();
    EXPECT_EQ(Counter.Steps, 0);
    StopTickPlayer();
    EXPECT_EQ(ActiveTickPlayer, nullptr);
}
