// Wave-out itself, on the test output: queue order, completions, reset, volume
// per channel, and the buffer lock that keeps the device off queued samples.

#include "SoundTestSupport.h"

#include "LoadSoundFile.h"
#include "MessageWindow.h"

#include <atomic>
#include <future>

using namespace peltaro;
using namespace soundtest;

namespace {

// One message the window received, compared field by field through the defaulted ==.
struct Notice {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    bool operator==(const Notice &) const = default;
};

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With CALLBACK_WINDOW the device posts MM_WOM_* to this window; they are recorded only
        // when DeliverQueued runs.
        Window = AllocateHWnd([this](TMessage &M) { Notices.push_back({M.Msg, M.WParam, M.LParam}); });
        ASSERT_EQ(waveOutOpen(&Device, WAVE_MAPPER, &PcmFormat, Window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        for (std::size_t I = 0; I < 3; ++I) {
            // Three frames, 12 bytes each, different for each header.
            Data[I] = Samples(3, static_cast<int>(I));
            Headers[I].lpData = reinterpret_cast<char *>(Data[I].data());
            Headers[I].dwBufferLength = static_cast<DWORD>(Data[I].size());
        }
    }
    void TearDown() override
    {
        // A test that closed the device sets it to 0, so it is not reset and closed again here.
        if (Device != 0) {
            waveOutReset(Device);
            waveOutClose(Device);
        }
        DeallocateHWnd(Window);
    }
    void Queue(std::size_t I)
    {
        ASSERT_EQ(waveOutPrepareHeader(Device, &Headers[I], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(Device, &Headers[I], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // The done message carries the device and the header's address.
    Notice Done(std::size_t I) const { return {MM_WOM_DONE, Device, reinterpret_cast<LPARAM>(&Headers[I])}; }

    TTestWaveOut Output;
    HWND Window = 0;
    HWAVEOUT Device = 0;
    Bytes Data[3];
    WAVEHDR Headers[3]{};
    std::vector<Notice> Notices;
};

} // namespace

TEST_F(WaveOut, PlaysQueuedHeadersInOrderAndPostsEachAsItsLastByteGoes)
{
    Queue(0);
    Queue(1);
    // 16 bytes: the 12 of header 0, then one 4-byte frame of header 1.
    const Bytes Played = Output.Play(Device, 16);  // all of header 0, a frame of header 1
    Bytes Expected = Data[0];
    Expected.insert(Expected.end(), Data[1].begin(), Data[1].begin() + 4);
    EXPECT_EQ(Played, Expected);
    DeliverQueued();
    // Open comes first; header 1 still has 8 bytes, so only header 0 is done.
    EXPECT_EQ(Notices, (std::vector<Notice>{{MM_WOM_OPEN, Device, 0}, Done(0)}));
    EXPECT_EQ(Headers[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(Headers[1].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    // The 8 bytes left in header 1, then 8 bytes of silence.
    Expected = Slice(Data[1], 4, 8);
    Expected.resize(16, 0);  // silence once the queue runs out
    EXPECT_EQ(Output.Play(Device, 16), Expected);
    DeliverQueued();
    EXPECT_EQ(Notices.back(), Done(1));
}

TEST_F(WaveOut, ResetReturnsEveryQueuedHeader)
{
    for (std::size_t I = 0; I < 3; ++I)
        Queue(I);
    Output.Play(Device, 4);
    // Close and unprepare are refused while headers are queued.
    EXPECT_EQ(waveOutClose(Device), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(Device, &Headers[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutReset(Device), MMSYSERR_NOERROR);
    EXPECT_TRUE(Output.Queue(Device).empty());
    for (const WAVEHDR &H : Headers)
        EXPECT_EQ(H.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(Output.Play(Device, 8), Bytes(8, 0));
    // The header that had begun plays from its start when written again.
    Queue(0);
    // Though 4 bytes were played before the reset, all 12 bytes come again.
    EXPECT_EQ(Output.Play(Device, 12), Data[0]);

    for (WAVEHDR &H : Headers)
        EXPECT_EQ(waveOutUnprepareHeader(Device, &H, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(Device), MMSYSERR_NOERROR);
    const HWAVEOUT Closed = Device;
    Device = 0;
    DeliverQueued();
    // Reset returns headers 0, 1 and 2 in queue order, the replay of header 0 follows, and the
    // close comes last.
    EXPECT_EQ(Notices, (std::vector<Notice>{{MM_WOM_OPEN, Closed, 0},
                                            {MM_WOM_DONE, Closed, reinterpret_cast<LPARAM>(&Headers[0])},
                                            {MM_WOM_DONE, Closed, reinterpret_cast<LPARAM>(&Headers[1])},
                                            {MM_WOM_DONE, Closed, reinterpret_cast<LPARAM>(&Headers[2])},
                                            {MM_WOM_DONE, Closed, reinterpret_cast<LPARAM>(&Headers[0])},
                                            {MM_WOM_CLOSE, Closed, 0}}));
    // A closed handle is refused.
    EXPECT_EQ(waveOutWrite(Closed, &Headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, RefusesWhatItCannotPlay)
{
    // Writing an unprepared header, or one already queued, is refused, and the queue keeps its one
    // entry.
    EXPECT_EQ(waveOutWrite(Device, &Headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    Queue(0);
    EXPECT_EQ(waveOutWrite(Device, &Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(Output.Queue(Device).size(), 1u);
    WAVEHDR NoData{};
    NoData.dwBufferLength = 4;
    // A header with a length but no data cannot be prepared.
    EXPECT_EQ(waveOutPrepareHeader(Device, &NoData, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);

    WAVEFORMATEX Eight = PcmFormat;
    Eight.wBitsPerSample = 8;
    // Block align 2 and 88200 bytes a second fit stereo 8-bit at 44100 Hz, so only the bit depth
    // is refused.
    Eight.nBlockAlign = 2;
    Eight.nAvgBytesPerSec = 88200;
    HWAVEOUT Other = 0;
    EXPECT_EQ(waveOutOpen(&Other, WAVE_MAPPER, &Eight, Window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    Output.FailOpen = true;
    EXPECT_EQ(waveOutOpen(&Other, WAVE_MAPPER, &PcmFormat, Window, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
    // The failed open leaves the handle 0 and adds no device.
    EXPECT_EQ(Other, 0u);
    EXPECT_EQ(Output.Devices().size(), 1u);
}

TEST_F(WaveOut, HeaderOfNoBytesFinishesAtOnce)
{
    WAVEHDR Empty{};
    ASSERT_EQ(waveOutPrepareHeader(Device, &Empty, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(Device, &Empty, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    Queue(0);
    // The empty header takes no bytes: all 12 played come from header 0.
    EXPECT_EQ(Output.Play(Device, 12), Data[0]);
    DeliverQueued();
    EXPECT_EQ(Notices.size(), 3u);
    EXPECT_EQ(Notices[1], (Notice{MM_WOM_DONE, Device, reinterpret_cast<LPARAM>(&Empty)}));
    EXPECT_EQ(Notices[2], Done(0));
}

TEST_F(WaveOut, VolumeIsAGainPerChannel)
{
    // A new device starts at full volume in both channels.
    EXPECT_EQ(Output.Volume(Device), 0xFFFFFFFFu);
    const Bytes Source = Samples(200, 5);
    WAVEHDR H{reinterpret_cast<char *>(const_cast<std::uint8_t *>(Source.data())),
              static_cast<DWORD>(Source.size()), 0, 0, 0, 0};
    for (DWORD Word : {0x40007FFFu, 0x0000FFFFu, 0xFFFF0CCCu}) {
        SCOPED_TRACE(Word);
        // 0xFFFF is unity: 0x7FFF a half, 0x4000 a quarter, 0x0CCC a twentieth.
        const double Left = (Word & 0xFFFF) / 65535.0, Right = (Word >> 16) / 65535.0;
        ASSERT_EQ(waveOutSetVolume(Device, Word), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutPrepareHeader(Device, &H, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(Device, &H, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        const Bytes Played = Output.Play(Device, Source.size());
        for (std::size_t I = 0; I < Source.size() / 2; ++I) {
            std::int16_t In, Out;
            std::memcpy(&In, &Source[I * 2], 2);
            std::memcpy(&Out, &Played[I * 2], 2);
            ASSERT_NEAR(Out, In * (I % 2 ? Right : Left), 1.0) << "sample " << I;
        }
    }
}

TEST_F(WaveOut, BufferLockKeepsTheDeviceOffQueuedSamples)
{
    Queue(0);
    std::atomic<bool> Played{false};
    std::thread DeviceThread;
    {
        // While the lock is held, the other thread's Play must wait; after this block the lock
        // goes and Play can finish.
        TWaveOutBufferLock Lock(Device);
        DeviceThread = std::thread([&] {
            Output.Play(Device, 4);
            Played = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(Played) << "the device read samples while they were locked";
    }
    DeviceThread.join();
    EXPECT_TRUE(Played);
}

TEST_F(WaveOut, BufferLockOfNoDeviceLeavesTheDevicePlaying)
{
    Queue(0);
    std::future<Bytes> Played;
    {
        TWaveOutBufferLock NoDevice(0);
        // A lock of handle 0 or of a handle no device has must not hold up the open device.
        TWaveOutBufferLock Unknown(Device + 1000);
        Played = std::async(std::launch::async, [&] { return Output.Play(Device, 4); });
        // Released before the wait ends either way, so a failure cannot hang the test.
        EXPECT_TRUE(Played.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
            << "a lock of no open device kept the device off its samples";
    }
    // The first frame of header 0.
    EXPECT_EQ(Played.get(), Slice(Data[0], 0, 4));
}
