#pragma once
// A wave-out output for tests: it plays nothing by itself. A test tells it how
// many bytes of a device's queue to play, and finished headers are posted as on
// the real device, so the order of completions is exact.

#include "WaveOutBackend.h"

#include <vector>

namespace peltaro {

class TWaveOutDevice;

class TTestWaveOut final : public TWaveOutBackend {
public:
    // Installs itself as the wave-out output for as long as it lives.
    TTestWaveOut();
    ~TTestWaveOut() override;
    TTestWaveOut(const TTestWaveOut &) = delete;
    TTestWaveOut &operator=(const TTestWaveOut &) = delete;

    std::unique_ptr<TWaveOutStream> Open(const WAVEFORMATEX &Format, TWaveOutSource &Source) override;
    DWORD InitialVolume() const override { return StartVolume; }

    // While set, every open fails as with no output device.
    bool FailOpen = false;
    // The volume word a newly opened device has.
    DWORD StartVolume = 0xFFFFFFFFu;

    int OpenCalls() const { return FOpenCalls; }
    // Handles of the devices open on this output, oldest first.
    std::vector<HWAVEOUT> Devices() const;
    // The newest open device, or 0.
    HWAVEOUT Newest() const;

    std::vector<const WAVEHDR *> Queue(HWAVEOUT Device) const;
    DWORD Volume(HWAVEOUT Device) const;

    // Plays Bytes bytes (whole frames) of the device's queue and returns what the
    // device received: samples at the device's volume, silence past the queue.
    std::vector<std::uint8_t> Play(HWAVEOUT Device, std::size_t Bytes);
    // Plays the rest of the first queued header, finishing it; a header of no
    // bytes finishes without anything played.
    std::vector<std::uint8_t> FinishNext(HWAVEOUT Device);

private:
    friend class TTestStream;
    TWaveOutDevice &Find(HWAVEOUT Device) const;

    std::vector<TWaveOutDevice *> FOpen;
    int FOpenCalls = 0;
};

} // namespace peltaro
