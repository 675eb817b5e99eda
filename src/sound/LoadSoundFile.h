#pragma once
// The one format both players open the device with, and the reader of a whole
// alarm sound. Sound files are read from byte 46 on; no header field is looked at.

#include "WaveOut.h"

#include <QString>

#include <cstdint>

namespace peltaro {

// 44,100 Hz, stereo, signed 16-bit.
extern const WAVEFORMATEX PcmFormat;

// Sound index: 0 and 1 (and anything below) name the built-in files
// "Alarm-Clock-<index + 1>.wav" in ResourcePath; 2 and up the imported sound
// DataPath + SoundList[index] + ".wav". Throws EStringListError past the list's end.
QString SoundFileName(std::int32_t SoundIndex);

// Loads the samples of the sound into a new block (allocated with new[]; the
// header's owner frees it) and sets only Header.lpData and Header.dwBufferLength,
// to whole sample frames. A file that cannot be opened, or holds no sample byte,
// leaves the header untouched; so does a list-index error, which passes out.
void LoadSoundFile(std::int32_t SoundIndex, WAVEHDR &Header);

} // namespace peltaro
