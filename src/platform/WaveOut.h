#pragma once
// Wave-out: PCM playback on the default output device with window-message
// completion. Queued headers play in order; each finished header is posted as
// MM_WOM_DONE (wParam = the device handle, lParam = the header's address) to the
// callback window given at open. The calls are made on the main thread; the
// device renders on its own thread and reaches the program only by PostMessage.

#include "WinTypes.h"

#include <cstdint>

namespace peltaro {

using HWAVEOUT = std::uintptr_t;  // 0 = no device
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// The device the system chooses; this platform has only its default output.
constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;

constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;

// WAVEHDR.dwFlags, kept by the device.
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// One buffer handed to the device. The device plays lpData[0 .. dwBufferLength)
// once per write and keeps dwFlags; the other fields are the caller's.
struct WAVEHDR {
    char *lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    std::uintptr_t dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
};

// Only 16-bit PCM with one or two channels is taken; other formats give WAVERR_BADFORMAT.
// With CALLBACK_WINDOW, dwCallback is the HWND that receives MM_WOM_*. A device
// that cannot be opened gives an error and leaves *phwo alone.
MMRESULT waveOutOpen(HWAVEOUT *phwo, UINT uDeviceID, const WAVEFORMATEX *pwfx, std::uintptr_t dwCallback,
                     std::uintptr_t dwInstance, DWORD fdwOpen);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh);
// Queues a prepared header behind those already queued.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh);
// Stops playing and returns every queued header, each marked done and posted as MM_WOM_DONE.
MMRESULT waveOutReset(HWAVEOUT hwo);
// Fails with WAVERR_STILLPLAYING while headers are queued.
MMRESULT waveOutClose(HWAVEOUT hwo);
// Low 16 bits: left gain, high 16 bits: right gain; 0xFFFF is unity.
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);

class TWaveOutDevice;

// While one lives, the device reads no sample of any header queued on it, so a
// queued buffer can be rewritten in place. Make no wave-out call while holding it.
// A handle of 0 locks nothing.
class TWaveOutBufferLock {
public:
    explicit TWaveOutBufferLock(HWAVEOUT hwo);
    ~TWaveOutBufferLock();
    TWaveOutBufferLock(const TWaveOutBufferLock &) = delete;
    TWaveOutBufferLock &operator=(const TWaveOutBufferLock &) = delete;

private:
    TWaveOutDevice *FDevice;
};

// For measurements: called on the device's thread as each finished header is
// posted, with the device's buffer lock held. Null to stop observing.
using TWaveOutDoneObserver = void (*)(const WAVEHDR *Header);
void SetWaveOutDoneObserver(TWaveOutDoneObserver Observer);

} // namespace peltaro
