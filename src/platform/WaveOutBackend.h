#pragma once
// What lies under wave-out: an output that pulls samples from the queue of one
// open device. The SDL2 output is the default; tests install the test output
// (WaveOutTestDevice.h), which plays only when told to.

#include "WaveOut.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace peltaro {

// The queue side of an open device.
class TWaveOutSource {
public:
    // Fills Out with the next Bytes bytes of the queue (silence where nothing is
    // queued) at the device's volume, and posts MM_WOM_DONE for every header
    // whose last byte went out. Bytes is a whole number of sample frames.
    virtual void Render(std::uint8_t *Out, std::size_t Bytes) = 0;

protected:
    ~TWaveOutSource() = default;
};

// One open output; closing it is destroying it, after which it never calls Render again.
class TWaveOutStream {
public:
    virtual ~TWaveOutStream() = default;
};

class TWaveOutBackend {
public:
    virtual ~TWaveOutBackend() = default;
    // Starts pulling from Source on the output's own schedule; null when no output opens.
    virtual std::unique_ptr<TWaveOutStream> Open(const WAVEFORMATEX &Format, TWaveOutSource &Source) = 0;
    // The volume word of a newly opened device.
    virtual DWORD InitialVolume() const { return 0xFFFFFFFFu; }
};

TWaveOutBackend &SdlWaveOutBackend();

// Main thread, with no device open. Null returns to the SDL2 output.
void SetWaveOutBackend(TWaveOutBackend *Backend);

} // namespace peltaro
