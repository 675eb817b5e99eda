// The default output: SDL2's default audio device, which reaches PipeWire,
// PulseAudio or ALSA (or SDL's dummy and disk drivers where SDL_AUDIODRIVER says so).

#include "WaveOutBackend.h"

#include <SDL.h>

namespace peltaro {

namespace {

// About 23 ms a block: completions follow the played sound closely. A power of
// two, since SDL gives drivers without other sizes (dummy, disk) a power of two
// and would otherwise put a converting stream between us and the device.
constexpr Uint16 BlockFrames = 1024;

void SDLCALL RenderBlock(void *Source, Uint8 *Stream, int Len)
{
    static_cast<TWaveOutSource *>(Source)->Render(Stream, static_cast<std::size_t>(Len));
}

class TSdlAudio {
public:
    // Main thread. SDL's audio is started once, on the first open that needs it.
    bool Start()
    {
        if (!FStarted)
            FStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return FStarted;
    }
    ~TSdlAudio()
    {
        if (FStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    bool FStarted = false;
};

class TSdlStream final : public TWaveOutStream {
public:
    explicit TSdlStream(SDL_AudioDeviceID Device) : FDevice(Device) {}
    ~TSdlStream() override { SDL_CloseAudioDevice(FDevice); }  // waits for a block in progress

private:
    SDL_AudioDeviceID FDevice;
};

class TSdlBackend final : public TWaveOutBackend {
public:
    std::unique_ptr<TWaveOutStream> Open(const WAVEFORMATEX &Format, TWaveOutSource &Source) override
    {
        if (!FAudio.Start())
            return nullptr;
        SDL_AudioSpec Wanted{};
        Wanted.freq = static_cast<int>(Format.nSamplesPerSec);
        Wanted.format = AUDIO_S16LSB;
        Wanted.channels = static_cast<Uint8>(Format.nChannels);
        Wanted.samples = BlockFrames;
        Wanted.callback = RenderBlock;
        Wanted.userdata = &Source;
        SDL_AudioSpec Obtained{};
        // No changes allowed: SDL converts to whatever the device really plays.
        const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Wanted, &Obtained, 0);
        if (Device == 0)
            return nullptr;
        SDL_PauseAudioDevice(Device, 0);
        return std::make_unique<TSdlStream>(Device);
    }

private:
    TSdlAudio FAudio;
};

} // namespace

TWaveOutBackend &SdlWaveOutBackend()
{
    static TSdlBackend Instance;
    return Instance;
}

} // namespace peltaro
