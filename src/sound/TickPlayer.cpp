#include "TickPlayer.h"

#include "AlarmTypes.h"
#include "LoadSoundFile.h"
#include "MessageWindow.h"
#include "SoundVolume.h"

#include <cstring>

namespace peltaro {

TTickTimerReceiver *TickTimerReceiver = nullptr;
TTickPlayer *ActiveTickPlayer = nullptr;

TTickPlayer::TTickPlayer()
{
    FWindowHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
    // The buffers are filled whether or not the device opens.
    LoadTick(Options.TickIndex);
    HWAVEOUT Device = 0;
    if (waveOutOpen(&Device, WAVE_MAPPER, &PcmFormat, FWindowHandle, 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR)
        return;  // silent: no completion ever comes, and the countdown is counted without it
    FWaveOut = Device;
    if (Options.TickVolume != 100)
        waveOutSetVolume(FWaveOut, VolumeWord(Options.TickVolume));
    // A failure leaves the rest unqueued; the buffers already queued cycle alone.
    for (std::size_t I = 0; I < FWavHdrs.size(); ++I) {
        FWavHdrs[I].lpData = FBuffers[I].data();
        FWavHdrs[I].dwBufferLength = TICK_BUFFER_SIZE;
        if (waveOutPrepareHeader(FWaveOut, &FWavHdrs[I], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return;
        if (waveOutWrite(FWaveOut, &FWavHdrs[I], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return;
        FClocks = true;
    }
}

TTickPlayer::~TTickPlayer()
{
    // The window goes first, so the completions the reset causes are never
    // delivered and no countdown step follows the stop.
    if (FWindowHandle != 0) {
        DeallocateHWnd(FWindowHandle);
        FWindowHandle = 0;
    }
    if (FWaveOut != 0) {
        waveOutReset(FWaveOut);
        for (WAVEHDR &Header : FWavHdrs)
            waveOutUnprepareHeader(FWaveOut, &Header, sizeof(WAVEHDR));
        waveOutClose(FWaveOut);
        FWaveOut = 0;
    }
}

void TTickPlayer::LoadTick(std::int32_t /*index*/)
{
    // The buffers may be queued: the device reads none of them while they are rewritten.
    TWaveOutBufferLock Lock(FWaveOut);
    LoadTickFile(FBuffers[0].data());
    std::memcpy(FBuffers[1].data(), FBuffers[0].data(), TICK_BUFFER_SIZE);
    std::memcpy(FBuffers[2].data(), FBuffers[0].data(), TICK_BUFFER_SIZE);
}

void TTickPlayer::WndProc(TMessage &Message)
{
    Message.Result = 0;
    if (Message.Msg != MM_WOM_DONE)
        return;
    // Back to the end of the queue; a buffer the device refuses drops out of the cycle.
    waveOutWrite(FWaveOut, reinterpret_cast<WAVEHDR *>(Message.LParam), sizeof(WAVEHDR));
    // Last: the step may end the countdown and so destroy this player.
    if (TickTimerReceiver != nullptr)
        TickTimerReceiver->OnTickTimer();
}

void StartTickPlayer()
{
    StopTickPlayer();
    ActiveTickPlayer = new TTickPlayer;
}

void StopTickPlayer()
{
    if (ActiveTickPlayer != nullptr) {
        delete ActiveTickPlayer;
        ActiveTickPlayer = nullptr;
    }
}

void ReloadTick()
{
    if (ActiveTickPlayer != nullptr)
        ActiveTickPlayer->LoadTick(Options.TickIndex);
}

void ApplyTickVolume()
{
    if (ActiveTickPlayer != nullptr && ActiveTickPlayer->WaveOut() != 0)
        waveOutSetVolume(ActiveTickPlayer->WaveOut(), VolumeWord(Options.TickVolume));
}

bool TickPlayerClocksCountdown()
{
    return ActiveTickPlayer != nullptr && ActiveTickPlayer->Clocks();
}

} // namespace peltaro
