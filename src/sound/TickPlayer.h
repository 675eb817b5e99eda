#pragma once
// Loops one second of tick sound in three one-second buffers; each buffer the
// device finishes goes back into the queue and is one countdown second.

#include "LoadTickFile.h"
#include "WaveOut.h"
#include "WinTypes.h"

#include <array>
#include <cstdint>

namespace peltaro {

// What the tick player clocks: the main window's one-second countdown step.
// The main window implements it and sets TickTimerReceiver to itself.
class TTickTimerReceiver {
public:
    // Main thread. May stop the countdown, and with it destroy the tick player
    // whose completion called it.
    virtual void OnTickTimer() = 0;

protected:
    ~TTickTimerReceiver() = default;
};

extern TTickTimerReceiver *TickTimerReceiver;

class TTickPlayer {
public:
    // Fills the buffers with the tick sound of the current TickIndex and starts the cycle.
    TTickPlayer();
    virtual ~TTickPlayer();
    TTickPlayer(const TTickPlayer &) = delete;
    TTickPlayer &operator=(const TTickPlayer &) = delete;

    // Loads the tick sound that TickIndex names now into all three buffers, in
    // place, while they stay queued. index is not consulted: callers pass TickIndex.
    void LoadTick(std::int32_t index);

    HWAVEOUT WaveOut() const { return FWaveOut; }
    // The device opened and took at least one buffer, so its completions clock the
    // countdown. A player without (no output, a driver that fails) is silent, and the
    // main window's one-second timer counts the countdown instead.
    bool Clocks() const { return FClocks; }

private:
    void WndProc(TMessage &Message);

    HWND FWindowHandle = 0;
    HWAVEOUT FWaveOut = 0;
    std::array<std::array<char, TICK_BUFFER_SIZE>, 3> FBuffers{};  // silence until a sound is loaded
    std::array<WAVEHDR, 3> FWavHdrs{};
    bool FClocks = false;
};

extern TTickPlayer *ActiveTickPlayer;

// Replaces the running tick player, if any, with a new one.
void StartTickPlayer();
void StopTickPlayer();
// Reloads the tick sound of the running player, if any.
void ReloadTick();
// Sets the running player's device to the current TickVolume, at 100 as well.
void ApplyTickVolume();
// A running tick player's device clocks the countdown now; otherwise the main
// window's timer does.
bool TickPlayerClocksCountdown();

} // namespace peltaro
