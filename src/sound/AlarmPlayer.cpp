#include "AlarmPlayer.h"

#include "LoadSoundFile.h"
#include "MessageWindow.h"
#include "SoundVolume.h"

#include <utility>

namespace peltaro {

TAlarmPlayer *ActiveAlarmPlayer = nullptr;

TAlarmPlayer::TAlarmPlayer(std::int32_t SoundIndex, std::int32_t Volume, TOnAlarmPlayerStop OnStop)
    : FOnStop(std::move(OnStop))
{
    FWindowHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
    HWAVEOUT Device = 0;
    if (waveOutOpen(&Device, WAVE_MAPPER, &PcmFormat, FWindowHandle, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR)
        return;  // silent: no file is read and nothing ever completes
    FWaveOut = Device;
    // At 100 the device keeps the volume it opened with.
    if (Volume != 100)
        waveOutSetVolume(FWaveOut, VolumeWord(Volume));
    try {
        LoadSoundFile(SoundIndex, FWavHdr);
    } catch (...) {
        Release();  // no destructor runs for a constructor that throws
        throw;
    }
    if (waveOutPrepareHeader(FWaveOut, &FWavHdr, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        return;
    waveOutWrite(FWaveOut, &FWavHdr, sizeof(WAVEHDR));
}

TAlarmPlayer::~TAlarmPlayer()
{
    Release();
}

void TAlarmPlayer::Release()
{
    // The window goes first, so the completion the reset causes is never delivered.
    if (FWindowHandle != 0) {
        DeallocateHWnd(FWindowHandle);
        FWindowHandle = 0;
    }
    if (FWaveOut != 0) {
        waveOutReset(FWaveOut);
        waveOutUnprepareHeader(FWaveOut, &FWavHdr, sizeof(WAVEHDR));
        waveOutClose(FWaveOut);
        FWaveOut = 0;
    }
    if (FWavHdr.lpData != nullptr) {
        delete[] FWavHdr.lpData;
        FWavHdr.lpData = nullptr;
    }
}

void TAlarmPlayer::WndProc(TMessage &Message)
{
    if (Message.Msg == MM_WOM_DONE) {
        // The sound has played to its end. The player frees itself here, inside its
        // own window's procedure, and the callback runs last, when no alarm sound
        // plays, so it may start another.
        TOnAlarmPlayerStop OnStop = FOnStop;
        ActiveAlarmPlayer = nullptr;
        delete this;
        Message.Result = 0;
        if (OnStop)
            OnStop();
        return;
    }
    Message.Result = 0;
}

void PlayAlarmSound(std::int32_t SoundIndex, std::int32_t Volume, TOnAlarmPlayerStop OnStop)
{
    StopAlarmSound();
    ActiveAlarmPlayer = new TAlarmPlayer(SoundIndex, Volume, std::move(OnStop));
}

void StopAlarmSound()
{
    if (ActiveAlarmPlayer != nullptr) {
        delete ActiveAlarmPlayer;
        ActiveAlarmPlayer = nullptr;
    }
}

void SetAlarmSoundVolume(std::int32_t Volume)
{
    if (ActiveAlarmPlayer != nullptr && ActiveAlarmPlayer->WaveOut() != 0)
        waveOutSetVolume(ActiveAlarmPlayer->WaveOut(), VolumeWord(Volume));
}

} // namespace peltaro
