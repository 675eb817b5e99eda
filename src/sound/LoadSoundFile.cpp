#include "LoadSoundFile.h"

#include "AlarmTypes.h"
#include "Functions.h"
#include "WavFormat.h"

#include <QFile>

#include <new>

namespace peltaro {

const WAVEFORMATEX PcmFormat = {
    WAVE_FORMAT_PCM, WAV_CHANNELS, WAV_SAMPLE_RATE, WAV_BYTES_PER_SECOND, WAV_BLOCK_ALIGN, WAV_BITS_PER_SAMPLE, 0,
};

QString SoundFileName(std::int32_t SoundIndex)
{
    if (SoundIndex >= 2)
        return DataPath + SoundList[SoundIndex] + QStringLiteral(".wav");
    return ResourcePathNow() + QString::asprintf("Alarm-Clock-%d.wav", SoundIndex + 1);
}

void LoadSoundFile(std::int32_t SoundIndex, WAVEHDR &Header)
{
    QFile File(SoundFileName(SoundIndex));
    if (!File.open(QIODevice::ReadOnly))
        return;
    // Sizes are 32-bit: from 2 GiB on a length reads as negative and loads nothing.
    const auto Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(File.size()));
    if (Size <= static_cast<std::int32_t>(WAV_HEADER_SIZE))
        return;
    const DWORD Length = static_cast<DWORD>(Size - static_cast<std::int32_t>(WAV_HEADER_SIZE)) & ~DWORD{3};
    // Zeroed, so a file that shrinks under the read plays silence rather than stale memory.
    char *Block = new (std::nothrow) char[Length]();
    if (Block == nullptr)
        return;
    Header.lpData = Block;
    Header.dwBufferLength = Length;
    if (File.seek(WAV_HEADER_SIZE))
        File.read(Block, Length);
}

} // namespace peltaro
