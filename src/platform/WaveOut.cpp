/*
 * Provides the waveOut calls on top of an output backend. waveOutOpen accepts only 16-bit PCM in
 * one or two channels, builds a TWaveOutDevice under a reserved handle, and has the backend open a
 * stream for it. A header must be prepared before it is written into the device's queue. It is
 * finished either by Render, once its last byte is copied into an output block, or by Reset.
 * Finishing sets WHDR_DONE, tells the done observer and posts MM_WOM_DONE to the callback window.
 * One mutex per device guards its queue, play position and volume, because the output's thread
 * renders while the program calls in.
 */
#include "WaveOut.h"

#include "HandleRegistry.h"
#include "MessageWindow.h"
#include "WaveOutDevice.h"

#include <atomic>
#include <cstring>

namespace peltaro {

namespace {

THandleRegistry<HWAVEOUT, TWaveOutDevice> &Devices()
{
    // Built on first use.
    static THandleRegistry<HWAVEOUT, TWaveOutDevice> Instance;
    return Instance;
}

// When unset, waveOutOpen opens devices on SdlWaveOutBackend().
TWaveOutBackend *Backend = nullptr;
// Atomic, so SetWaveOutDoneObserver can replace it while devices finish headers.
std::atomic<TWaveOutDoneObserver> DoneObserver{nullptr};

bool IsTakenFormat(const WAVEFORMATEX &F)
{
    // For example, stereo at 44,100 Hz needs nBlockAlign 4 and nAvgBytesPerSec 176,400.
    return F.wFormatTag == WAVE_FORMAT_PCM && F.wBitsPerSample == 16 && (F.nChannels == 1 || F.nChannels == 2) &&
           F.nSamplesPerSec > 0 && F.nBlockAlign == F.nChannels * 2 &&
           F.nAvgBytesPerSec == F.nSamplesPerSec * F.nBlockAlign;
}

} // namespace

TWaveOutDevice *FindWaveOutDevice(HWAVEOUT Handle)
{
    return Devices().Find(Handle).get();  // the registry keeps it until waveOutClose
}

TWaveOutDevice::TWaveOutDevice(HWAVEOUT Handle, HWND Callback, const WAVEFORMATEX &Format, DWORD Volume)
    : FHandle(Handle), FCallback(Callback), FFormat(Format), FVolume(Volume)
{
}

void TWaveOutDevice::Render(std::uint8_t *Out, std::size_t Bytes)
{
    std::lock_guard Lock(FMutex);
    std::uint8_t *At = Out;
    std::size_t Left = Bytes;
    while (!FQueue.empty()) {
        WAVEHDR *Header = FQueue.front();
        // FPlayed counts the bytes of the front header already copied out.
        const std::size_t Rest = Header->dwBufferLength - FPlayed;
        // Example: a 1000-byte header with a 400-byte block copies 400 and leaves FPlayed at 400.
        // A following 700-byte block takes the remaining 600 and finishes the header, and its last
        // 100 bytes come from the next header or from silence.
        if (Rest > Left) {
            std::memcpy(At, Header->lpData + FPlayed, Left);
            FPlayed += static_cast<DWORD>(Left);
            Left = 0;
            break;
        }
        // The header's last byte goes out with this block: it is finished now,
        // not when the device has sounded it.
        if (Rest > 0)
            std::memcpy(At, Header->lpData + FPlayed, Rest);
        At += Rest;
        Left -= Rest;
        FQueue.pop_front();
        FPlayed = 0;
        Finish(Header);
    }
    // With the queue empty, the rest of the block is silence.
    if (Left > 0)
        std::memset(At, 0, Left);
    // Applied to the whole block after copying, so the volume in force at render time counts, not
    // the one when the header was written.
    ApplyVolume(Out, Bytes);
}

void TWaveOutDevice::Finish(WAVEHDR *Header)
{
    // The header leaves the queue state and becomes done, so it can be unprepared or written
    // again.
    Header->dwFlags = (Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (TWaveOutDoneObserver Observer = DoneObserver.load())
        Observer(Header);
    // Zero when the device was opened with CALLBACK_NULL.
    if (FCallback != 0)
        PostMessage(FCallback, MM_WOM_DONE, FHandle, reinterpret_cast<LPARAM>(Header));
}

void TWaveOutDevice::ApplyVolume(std::uint8_t *Out, std::size_t Bytes) const
{
    // Both gains would then be 65535, which leaves every sample as it is.
    if (FVolume == 0xFFFFFFFFu)
        return;
    // The low word is the gain for the first, left sample of each stereo frame; the high word is
    // for the right.
    const std::int32_t Gain[2] = {static_cast<std::int32_t>(FVolume & 0xFFFF),
                                  static_cast<std::int32_t>(FVolume >> 16)};
    const std::size_t Channels = FFormat.nChannels;
    const std::size_t Samples = Bytes / 2;
    for (std::size_t I = 0; I < Samples; ++I) {
        std::int16_t Sample;
        std::memcpy(&Sample, Out + I * 2, 2);
        // A mono device follows the left channel's gain.
        Sample = static_cast<std::int16_t>(Sample * Gain[Channels == 2 ? I % 2 : 0] / 65535);
        std::memcpy(Out + I * 2, &Sample, 2);
    }
}

MMRESULT TWaveOutDevice::Prepare(WAVEHDR *Header)
{
    // Null data is allowed only for an empty buffer.
    if (Header->lpData == nullptr && Header->dwBufferLength != 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard Lock(FMutex);
    // A queued header keeps its flags until it is finished.
    if (Header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    Header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveOutDevice::Unprepare(WAVEHDR *Header)
{
    std::lock_guard Lock(FMutex);
    if (Header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    Header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveOutDevice::Write(WAVEHDR *Header)
{
    std::lock_guard Lock(FMutex);
    // A header must be prepared and not already queued; WHDR_DONE from an earlier pass is cleared.
    if (!(Header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (Header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    Header->dwFlags = (Header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    FQueue.push_back(Header);
    return MMSYSERR_NOERROR;
}

void TWaveOutDevice::Reset()
{
    std::lock_guard Lock(FMutex);
    // FQueue is emptied before the headers are finished, and they are then finished in queue
    // order.
    std::deque<WAVEHDR *> Returned;
    Returned.swap(FQueue);
    FPlayed = 0;
    for (WAVEHDR *Header : Returned)
        Finish(Header);
}

bool TWaveOutDevice::HasQueued()
{
    std::lock_guard Lock(FMutex);
    return !FQueue.empty();
}

void TWaveOutDevice::SetVolume(DWORD Volume)
{
    std::lock_guard Lock(FMutex);
    FVolume = Volume;
}

DWORD TWaveOutDevice::Volume()
{
    std::lock_guard Lock(FMutex);
    return FVolume;
}

std::vector<const WAVEHDR *> TWaveOutDevice::Queued()
{
    std::lock_guard Lock(FMutex);
    // A copy of the queue's pointers taken under the lock.
    return {FQueue.begin(), FQueue.end()};
}

std::size_t TWaveOutDevice::FrontRemaining()
{
    std::lock_guard Lock(FMutex);
    // The bytes of the front header that are not yet rendered.
    return FQueue.empty() ? 0 : FQueue.front()->dwBufferLength - FPlayed;
}

MMRESULT waveOutOpen(HWAVEOUT *phwo, UINT uDeviceID, const WAVEFORMATEX *pwfx, std::uintptr_t dwCallback,
                     std::uintptr_t /*dwInstance*/, DWORD fdwOpen)
{
    if (phwo == nullptr || pwfx == nullptr)
        return MMSYSERR_INVALPARAM;
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0)
        return MMSYSERR_BADDEVICEID;
    if (fdwOpen != CALLBACK_NULL && fdwOpen != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    if (!IsTakenFormat(*pwfx))
        return WAVERR_BADFORMAT;
    // dwCallback is read as a window only with CALLBACK_WINDOW.
    const HWND Callback = fdwOpen == CALLBACK_WINDOW ? static_cast<HWND>(dwCallback) : 0;
    TWaveOutBackend &Output = Backend ? *Backend : SdlWaveOutBackend();

    // The device is built with its handle, so the handle is reserved first.
    const HWAVEOUT Handle = Devices().Reserve();
    auto Device = std::make_shared<TWaveOutDevice>(Handle, Callback, *pwfx, Output.InitialVolume());
    Device->Stream = Output.Open(*pwfx, *Device);
    if (!Device->Stream)
        return MMSYSERR_NODRIVER;
    Devices().Insert(Handle, std::move(Device));
    *phwo = Handle;
    if (Callback != 0)
        PostMessage(Callback, MM_WOM_OPEN, Handle, 0);
    return MMSYSERR_NOERROR;
}

namespace {

// The checks every header call makes before the device sees the header.
template <typename Operation>
MMRESULT OnHeader(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh, Operation Op)
{
    TWaveOutDevice *Device = FindWaveOutDevice(hwo);
    if (!Device)
        return MMSYSERR_INVALHANDLE;
    // cbwh must be exactly the size of WAVEHDR.
    if (pwh == nullptr || cbwh != sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return Op(*Device, pwh);
}

} // namespace

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh)
{
    return OnHeader(hwo, pwh, cbwh, [](TWaveOutDevice &D, WAVEHDR *H) { return D.Prepare(H); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh)
{
    return OnHeader(hwo, pwh, cbwh, [](TWaveOutDevice &D, WAVEHDR *H) { return D.Unprepare(H); });
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR *pwh, UINT cbwh)
{
    return OnHeader(hwo, pwh, cbwh, [](TWaveOutDevice &D, WAVEHDR *H) { return D.Write(H); });
}

MMRESULT waveOutReset(HWAVEOUT hwo)
{
    TWaveOutDevice *Device = FindWaveOutDevice(hwo);
    if (!Device)
        return MMSYSERR_INVALHANDLE;
    Device->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    TWaveOutDevice *Open = FindWaveOutDevice(hwo);
    if (!Open)
        return MMSYSERR_INVALHANDLE;
    // Closing is refused while headers are queued; a Reset, or waiting until every header is done,
    // must come first.
    if (Open->HasQueued())
        return WAVERR_STILLPLAYING;
    const std::shared_ptr<TWaveOutDevice> Device = Devices().Remove(hwo);
    Device->Stream.reset();  // the output's thread is done with the device after this
    if (Device->Callback() != 0)
        PostMessage(Device->Callback(), MM_WOM_CLOSE, hwo, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    TWaveOutDevice *Device = FindWaveOutDevice(hwo);
    if (!Device)
        return MMSYSERR_INVALHANDLE;
    Device->SetVolume(dwVolume);
    return MMSYSERR_NOERROR;
}

// Holds the device's BufferMutex for as long as this object lives; an unknown handle locks
// nothing.
TWaveOutBufferLock::TWaveOutBufferLock(HWAVEOUT hwo) : FDevice(FindWaveOutDevice(hwo))
{
    if (FDevice)
        FDevice->BufferMutex().lock();
}

TWaveOutBufferLock::~TWaveOutBufferLock()
{
    if (FDevice)
        FDevice->BufferMutex().unlock();
}

void SetWaveOutDoneObserver(TWaveOutDoneObserver Observer)
{
    // A null observer turns off the reports, since Finish calls it only when it is set.
    DoneObserver.store(Observer);
}

void SetWaveOutBackend(TWaveOutBackend *NewBackend)
{
    // Read only by waveOutOpen, so devices that are already open keep their streams.
    Backend = NewBackend;
}

} // namespace peltaro
