// How well the tick player's completions keep time on the real output path
// (SDL2, dummy driver unless SDL_AUDIODRIVER says otherwise):
// - TickClockDrift: when the 10th completion's step runs, against 10.000 s after the start;
// - CompletionDelivery: from a finished buffer's last sample leaving for the device
//   to its MM_WOM_DONE being handled on the main thread, over a cycle of short buffers.

#include "AlarmTypes.h"
#include "Functions.h"
#include "LoadSoundFile.h"
#include "MessageWindow.h"
#include "TickPlayer.h"
#include "WavFormat.h"
#include "WaveOut.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

using namespace peltaro;
using Clock = std::chrono::steady_clock;

namespace {

// Steady-clock nanoseconds, so differences between two readings are not upset by changes to the
// wall clock.
std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Nearest-rank percentile on a sorted copy: with 200 values, P = 50 gives index ceil(100) - 1 = 99
// and P = 99 gives 197; P = 100 gives 199, the largest value.
double Percentile(std::vector<double> Values, double P)
{
    std::sort(Values.begin(), Values.end());
    const auto At = static_cast<std::size_t>(std::ceil(P / 100.0 * static_cast<double>(Values.size()))) - 1;
    return Values[std::min(At, Values.size() - 1)];
}

// With one-second buffers only one completion is ever on its way at a time.
std::atomic<std::int64_t> LastPosted{0};
// Installed as the done-observer; it keeps only the time of the latest posted completion and
// ignores which header it was.
void RecordPost(const WAVEHDR *)
{
    LastPosted = Now();
}

// Each tick-timer step adds two entries: the milliseconds since the last posted completion, and
// the absolute step time. The step that brings Steps to Wanted ends Loop.
class StepTimes final : public TTickTimerReceiver {
public:
    void OnTickTimer() override
    {
        const std::int64_t At = Now();
        Delivery.push_back(static_cast<double>(At - LastPosted.load()) / 1e6);
        Steps.push_back(At);
        if (Steps.size() == Wanted)
            Loop.quit();
    }
    // TickClockDrift reads Steps[9], so this count must stay at least 10.
    std::size_t Wanted = 10;
    std::vector<std::int64_t> Steps;
    std::vector<double> Delivery;
    QEventLoop Loop;
};

void TickClockDrift(benchmark::State &State)
{
    QTemporaryDir Folder;
    // The tick player reads its sound from ResourcePath, so here it finds the one-second file
    // written just below.
    ResourcePath = Folder.path() + QStringLiteral("/");
    QFile Tick(ResourcePath + QStringLiteral("Tick1.wav"));
    Tick.open(QIODevice::WriteOnly);
    const WavHeader Header = MakeWavHeader(WAV_BYTES_PER_SECOND);
    Tick.write(reinterpret_cast<const char *>(Header.data()), Header.size());
    // The data is one second of samples, every byte 1, so each buffer finishes about once a
    // second.
    Tick.write(QByteArray(WAV_BYTES_PER_SECOND, 1));
    Tick.close();
    Options.TickIndex = 0;
    Options.TickVolume = 100;

    for (auto _ : State) {
        StepTimes Times;
        // Receiver and observer are set before the player starts, so the first completion is
        // caught. They are cleared afterwards because Times ends with the iteration.
        TickTimerReceiver = &Times;
        SetWaveOutDoneObserver(RecordPost);
        const std::int64_t Start = Now();
        StartTickPlayer();
        if (ActiveTickPlayer->WaveOut() == 0) {
            State.SkipWithError("no output device opened");
            break;
        }
        Times.Loop.exec();
        StopTickPlayer();
        SetWaveOutDoneObserver(nullptr);
        TickTimerReceiver = nullptr;

        // For example, a tenth step 10.0123e9 ns after Start gives 10.0123 s and a drift_ms of
        // 12.3.
        const double Tenth = static_cast<double>(Times.Steps[9] - Start) / 1e9;
        State.counters["tenth_step_s"] = Tenth;
        State.counters["drift_ms"] = (Tenth - 10.0) * 1000.0;
        State.counters["delivery_max_ms"] = *std::max_element(Times.Delivery.begin(), Times.Delivery.end());
    }
}

// A cycle of four 50 ms buffers, re-queued on each completion as the tick player does.
constexpr std::size_t CycleBuffers = 4;
// One twentieth of a second's bytes, that is 50 ms of sound per buffer.
constexpr std::size_t CycleBytes = WAV_BYTES_PER_SECOND / 20;
std::array<WAVEHDR, CycleBuffers> CycleHeaders{};
std::array<std::atomic<std::int64_t>, CycleBuffers> CyclePosted{};

void RecordCyclePost(const WAVEHDR *Header)
{
    // The header's position in CycleHeaders picks the slot, so only those four headers may reach
    // here.
    CyclePosted[static_cast<std::size_t>(Header - CycleHeaders.data())] = Now();
}

void CompletionDelivery(benchmark::State &State)
{
    std::vector<std::vector<char>> Buffers(CycleBuffers, std::vector<char>(CycleBytes, 1));
    for (auto _ : State) {
        std::vector<double> Delivery;
        QEventLoop Loop;
        HWAVEOUT Device = 0;
        const HWND Window = AllocateHWnd([&](TMessage &Message) {
            if (Message.Msg != MM_WOM_DONE)
                return;
            auto *Header = reinterpret_cast<WAVEHDR *>(Message.LParam);
            const std::size_t Index = static_cast<std::size_t>(Header - CycleHeaders.data());
            Delivery.push_back(static_cast<double>(Now() - CyclePosted[Index].load()) / 1e6);
            // The finished header is queued again at once, so the four buffers keep cycling
            // without a gap.
            waveOutWrite(Device, Header, sizeof(WAVEHDR));
            if (Delivery.size() == 200)  // 10 s of sound
                Loop.quit();
        });
        SetWaveOutDoneObserver(RecordCyclePost);
        // With CALLBACK_WINDOW, completions arrive as MM_WOM_DONE messages to Window and are
        // handled by the lambda inside Loop.
        if (waveOutOpen(&Device, WAVE_MAPPER, &PcmFormat, Window, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
            State.SkipWithError("no output device opened");
            DeallocateHWnd(Window);
            break;
        }
        for (std::size_t I = 0; I < CycleBuffers; ++I) {
            // Each header is rebuilt before it is prepared. Queuing all four gives the device 200
            // ms of sound ahead.
            CycleHeaders[I] = WAVEHDR{Buffers[I].data(), static_cast<DWORD>(CycleBytes), 0, 0, 0, 0};
            waveOutPrepareHeader(Device, &CycleHeaders[I], sizeof(WAVEHDR));
            waveOutWrite(Device, &CycleHeaders[I], sizeof(WAVEHDR));
        }
        Loop.exec();
        // The window is freed before the reset, so the lambda cannot queue again the buffers that
        // the reset hands back.
        DeallocateHWnd(Window);
        waveOutReset(Device);
        for (WAVEHDR &Header : CycleHeaders)
            waveOutUnprepareHeader(Device, &Header, sizeof(WAVEHDR));
        waveOutClose(Device);
        SetWaveOutDoneObserver(nullptr);

        State.counters["completions"] = static_cast<double>(Delivery.size());
        State.counters["p50_ms"] = Percentile(Delivery, 50);
        State.counters["p99_ms"] = Percentile(Delivery, 99);
        State.counters["max_ms"] = Percentile(Delivery, 100);
    }
}

} // namespace

// Each benchmark runs once and is measured in real time, since what it measures is seconds of
// actual playback.
BENCHMARK(TickClockDrift)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(CompletionDelivery)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
