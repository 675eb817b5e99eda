#pragma once
// Plays one alarm sound once at a given volume. At most one plays at a time: the
// one ActiveAlarmPlayer holds. A sound that plays to its end removes its player
// and then calls the player's stop callback; a stopped or replaced sound never does.

#include "WaveOut.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>

namespace peltaro {

// Bound to an object's method; may be empty.
using TOnAlarmPlayerStop = std::function<void()>;

class TAlarmPlayer {
public:
    // Only PlayAlarmSound makes one. Throws the list-index error of a sound index
    // past the end of SoundList, after releasing what it had built.
    TAlarmPlayer(std::int32_t SoundIndex, std::int32_t Volume, TOnAlarmPlayerStop OnStop);
    virtual ~TAlarmPlayer();
    TAlarmPlayer(const TAlarmPlayer &) = delete;
    TAlarmPlayer &operator=(const TAlarmPlayer &) = delete;

    HWAVEOUT WaveOut() const { return FWaveOut; }
    // Lets a caller tell whether the sound that plays is the one it started.
    const TOnAlarmPlayerStop &OnStop() const { return FOnStop; }

private:
    void WndProc(TMessage &Message);
    void Release();

    HWND FWindowHandle = 0;
    HWAVEOUT FWaveOut = 0;
    WAVEHDR FWavHdr{};
    TOnAlarmPlayerStop FOnStop;
};

extern TAlarmPlayer *ActiveAlarmPlayer;

// Stops the sound that plays now, if any, and starts this one.
void PlayAlarmSound(std::int32_t SoundIndex, std::int32_t Volume, TOnAlarmPlayerStop OnStop);
// Ends the sound that plays now, if any, without its stop callback.
void StopAlarmSound();
// Sets the volume of the sound that plays now, if it has a device; at 100 as well.
void SetAlarmSoundVolume(std::int32_t Volume);

} // namespace peltaro
