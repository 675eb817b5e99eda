/*
 * Each device opened on the test output registers itself when its stream is made and drops out
 * when that stream is destroyed. Queries and playback find a device by handle among those
 * registered. Playback renders the device's queue on the caller's thread, so completions are
 * posted only when a test asks.
 */
#include "WaveOutTestDevice.h"

#include "WaveOutDevice.h"

#include <algorithm>
#include <stdexcept>

namespace peltaro {

class TTestStream final : public TWaveOutStream {
public:
    TTestStream(TTestWaveOut &Output, TWaveOutDevice &Device) : FOutput(Output), FDevice(Device)
    {
        // Appending in open order keeps Devices oldest first and makes Newest the back.
        FOutput.FOpen.push_back(&FDevice);
    }
    // Closing the device destroys this stream, so a later lookup of its handle throws.
    ~TTestStream() override { std::erase(FOutput.FOpen, &FDevice); }

private:
    TTestWaveOut &FOutput;
    TWaveOutDevice &FDevice;
};

TTestWaveOut::TTestWaveOut()
{
    SetWaveOutBackend(this);
}

TTestWaveOut::~TTestWaveOut()
{
    SetWaveOutBackend(nullptr);
}

std::unique_ptr<TWaveOutStream> TTestWaveOut::Open(const WAVEFORMATEX &, TWaveOutSource &Source)
{
    ++FOpenCalls;
    if (FailOpen)
        return nullptr;
    // Every source handed to an output is an open device's queue.
    return std::make_unique<TTestStream>(*this, static_cast<TWaveOutDevice &>(Source));
}

std::vector<HWAVEOUT> TTestWaveOut::Devices() const
{
    std::vector<HWAVEOUT> Handles;
    for (const TWaveOutDevice *Device : FOpen)
        Handles.push_back(Device->Handle());
    return Handles;
}

HWAVEOUT TTestWaveOut::Newest() const
{
    return FOpen.empty() ? 0 : FOpen.back()->Handle();
}

TWaveOutDevice &TTestWaveOut::Find(HWAVEOUT Handle) const
{
    // A handle that is unknown or already closed throws invalid_argument.
    auto It = std::find_if(FOpen.begin(), FOpen.end(), [&](const TWaveOutDevice *D) { return D->Handle() == Handle; });
    if (It == FOpen.end())
        throw std::invalid_argument("no such device open on the test output");
    return **It;
}

std::vector<const WAVEHDR *> TTestWaveOut::Queue(HWAVEOUT Device) const
{
    return Find(Device).Queued();
}

DWORD TTestWaveOut::Volume(HWAVEOUT Device) const
{
    return Find(Device).Volume();
}

std::vector<std::uint8_t> TTestWaveOut::Play(HWAVEOUT Device, std::size_t Bytes)
{
    std::vector<std::uint8_t> Out(Bytes);
    Find(Device).Render(Out.data(), Out.size());
    return Out;
}

std::vector<std::uint8_t> TTestWaveOut::FinishNext(HWAVEOUT Device)
{
    // With an empty queue FrontRemaining is 0, so this returns an empty vector.
    return Play(Device, Find(Device).FrontRemaining());
}

} // namespace peltaro
