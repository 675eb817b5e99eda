// The real output path through SDL2. SdlDiskOutput and SdlMissingDriver run in
// processes of their own (see CMakeLists.txt): the first starts SDL's audio with the
// disk driver, which writes what it would play to a file; the second names a driver
// that does not exist.

#include "SoundTestSupport.h"

#include <SDL.h>

#include <cstdlib>

using namespace peltaro;
using namespace soundtest;

namespace {

// Leaves no player and no stand-in behind, however the test ends.
struct PlayersStopped {
    ~PlayersStopped() { ResetSharedState(); }
};

} // namespace

TEST(SdlDiskOutput, AlarmSoundReachesTheDeviceAtItsVolumeAndCallsBack)
{
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "SDL's audio already started with another driver";
    TestHome Home;
    PlayersStopped Guard;
    const QString Played = Home.Path() + QStringLiteral("/played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", Played.toLocal8Bit().constData(), 1);
    InitPaths();
    SoundList.Clear();
    SoundList.Add(QStringLiteral("Default(1)"));
    SoundList.Add(QStringLiteral("Default(2)"));
    SoundList.Add(QStringLiteral("Chirp"));
    const Bytes Sound = Samples(44100 / 4, 8);
    WriteBytes(DataPath + QStringLiteral("Chirp.wav"), WavFile(Sound));

    int Calls = 0;
    PlayAlarmSound(2, 50, [&] { ++Calls; });
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    ASSERT_NE(ActiveAlarmPlayer->WaveOut(), 0u) << "the disk driver did not open";
    EXPECT_TRUE(RunEventsUntil([&] { return Calls > 0; }, 20000)) << "no stop callback";
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);

    QFile File(Played);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Raw = File.readAll();
    std::vector<std::int16_t> Out(static_cast<std::size_t>(Raw.size()) / 2);
    std::memcpy(Out.data(), Raw.constData(), Out.size() * 2);
    // Silence before the sound was queued, then the sound, then silence until the close.
    const auto Start = std::find_if(Out.begin(), Out.end(), [](std::int16_t S) { return S != 0; }) - Out.begin();
    ASSERT_EQ(Start % 2, 0) << "the sound starts on a frame";
    ASSERT_GE(Out.size(), static_cast<std::size_t>(Start) + Sound.size() / 2);
    for (std::size_t I = 0; I < Sound.size() / 2; ++I) {
        std::int16_t In;
        std::memcpy(&In, &Sound[I * 2], 2);
        ASSERT_NEAR(Out[static_cast<std::size_t>(Start) + I], In / 2.0, 1.0) << "sample " << I;
    }
    EXPECT_TRUE(std::all_of(Out.begin() + Start + static_cast<std::ptrdiff_t>(Sound.size() / 2), Out.end(),
                            [](std::int16_t S) { return S == 0; }));
}

namespace {

class SecondClock final : public TTickTimerReceiver {
public:
    void OnTickTimer() override { Steps.push_back(std::chrono::steady_clock::now()); }
    std::vector<std::chrono::steady_clock::time_point> Steps;
};

} // namespace

TEST(SdlDummyOutput, TickPlayerStepsOncePerPlayedSecond)
{
    TestHome Home;
    ASSERT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "dummy");
    InitPaths();
    ResourcePath = Home.Path() + QStringLiteral("/Resource/");
    ASSERT_TRUE(QDir().mkpath(ResourcePath));
    WriteBytes(ResourcePath + QStringLiteral("Tick1.wav"), WavFile(Samples(44100, 1)));
    WriteBytes(ResourcePath + QStringLiteral("Tick2.wav"), WavFile(Samples(44100, 2)));
    Options = TAppOptions{};
    Options.TickIndex = 0;
    Options.TickVolume = 60;

    SecondClock Clock;
    PlayersStopped Guard;
    TickTimerReceiver = &Clock;
    // SDL's audio starts with the first open, which can take a while; the clock
    // under test starts with the player, so start SDL's audio before timing it.
    StartTickPlayer();
    StopTickPlayer();
    const auto Started = std::chrono::steady_clock::now();
    StartTickPlayer();
    ASSERT_NE(ActiveTickPlayer->WaveOut(), 0u) << "the dummy driver did not open";
    // A reload while the device plays the queued buffers.
    EXPECT_TRUE(RunEventsUntil([&] { return Clock.Steps.size() >= 1; }, 10000));
    Options.TickIndex = 1;
    ReloadTick();
    ApplyTickVolume();
    EXPECT_TRUE(RunEventsUntil([&] { return Clock.Steps.size() >= 3; }, 10000));
    StopTickPlayer();

    ASSERT_EQ(Clock.Steps.size(), 3u);
    // A step cannot come before its second has been handed to the device; the
    // device takes sound in blocks of 20 ms, so a second ends at most one block early.
    // Nor does it wait for the next buffer: a step a whole second late is a fault.
    // The bound above leaves room for a slow message loop and for the dummy
    // driver's clock, which falls behind by up to a tenth on a busy machine.
    for (std::size_t I = 0; I < Clock.Steps.size(); ++I) {
        const double At = std::chrono::duration<double>(Clock.Steps[I] - Started).count();
        EXPECT_GE(At, static_cast<double>(I + 1) - 0.05) << "step " << I + 1;
        EXPECT_LE(At, static_cast<double>(I + 1) * 1.2 + 0.3) << "step " << I + 1;
    }
}

TEST(SdlMissingDriver, TickPlayerIsSilentAndLeavesTheCountdownToTheTimer)
{
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_AUDIO)) << "SDL's audio already started with another driver";
    TestHome Home;
    SecondClock Clock;
    PlayersStopped Guard;
    // SDL takes no other driver in place of the one named.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    InitPaths();
    Options = TAppOptions{};
    TickTimerReceiver = &Clock;
    StartTickPlayer();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    EXPECT_EQ(ActiveTickPlayer->WaveOut(), 0u);
    EXPECT_FALSE(TickPlayerClocksCountdown());
    RunEventsUntil([] { return false; }, 1500);
    EXPECT_TRUE(Clock.Steps.empty());
    // Each start tries the device again, and fails again.
    StartTickPlayer();
    EXPECT_FALSE(TickPlayerClocksCountdown());
    StopTickPlayer();
}
