#pragma once
// The state of one open wave-out device, shared by the wave-out calls and the
// outputs. Internal to the wave-out library.

#include "WaveOutBackend.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace peltaro {

class TWaveOutDevice final : public TWaveOutSource {
public:
    TWaveOutDevice(HWAVEOUT Handle, HWND Callback, const WAVEFORMATEX &Format, DWORD Volume);

    void Render(std::uint8_t *Out, std::size_t Bytes) override;

    MMRESULT Prepare(WAVEHDR *Header);
    MMRESULT Unprepare(WAVEHDR *Header);
    MMRESULT Write(WAVEHDR *Header);
    void Reset();
    bool HasQueued();
    void SetVolume(DWORD Volume);
    DWORD Volume();

    // Headers in playing order, the one that plays first.
    std::vector<const WAVEHDR *> Queued();
    // Bytes of the first queued header not yet rendered; 0 with an empty queue.
    std::size_t FrontRemaining();
    std::mutex &BufferMutex() { return FMutex; }

    HWAVEOUT Handle() const { return FHandle; }
    HWND Callback() const { return FCallback; }

    std::unique_ptr<TWaveOutStream> Stream;

private:
    void Finish(WAVEHDR *Header);  // FMutex held
    void ApplyVolume(std::uint8_t *Out, std::size_t Bytes) const;

    const HWAVEOUT FHandle;
    const HWND FCallback;
    const WAVEFORMATEX FFormat;

    // Guards everything below and the sample data of queued headers: the output's
    // thread renders under it, the main thread changes the queue under it.
    std::mutex FMutex;
    std::deque<WAVEHDR *> FQueue;
    DWORD FPlayed = 0;  // bytes of FQueue.front() already rendered
    DWORD FVolume;
};

// The open device behind a handle, or null. Main thread.
TWaveOutDevice *FindWaveOutDevice(HWAVEOUT Handle);

} // namespace peltaro
