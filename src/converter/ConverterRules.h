#pragma once
// The small decisions of a conversion, apart from FFmpeg and the file system.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "TickCount.h"

namespace drumelin {

// The window handle argument read as a 64-bit decimal number (leading blanks, an
// optional sign, digits; saturating; no digits give 0), cut to its low 32 bits.
std::uint32_t ReadWindowHandle(const char *Text);

// Copies Text into a path buffer of Size bytes; a path that does not fit leaves the
// buffer empty, so that the step using it fails without touching the file system.
void StorePath(char *Buffer, std::size_t Size, const char *Text);

// True when every signed 16-bit little-endian value of the chunk lies within
// -SILENCE_THRESHOLD..SILENCE_THRESHOLD (an empty chunk included).
bool IsQuietChunk(const std::uint8_t *Chunk, std::size_t Bytes);

// The size announced for an input of Duration microseconds: none for an unknown
// duration (0 or AV_NOPTS_VALUE), else the estimate clamped to 0..OUTPUT_LIMIT.
std::optional<std::uint32_t> AnnouncedSize(std::int64_t Duration);

// Whether a source rate and channel count lie within the forms that real audio has
// (MIN_SOURCE_RATE..MAX_SOURCE_RATE, 1..MAX_SOURCE_CHANNELS). A header can claim any:
// a claimed 1.3 GHz would cost the resampler 2 GB and many seconds to set up.
bool IsConvertibleForm(int SampleRate, int Channels);

// The threads the decoder gets, as far as it offers frame threads, on a machine of Cpus
// processors, for a source whose samples must be converted to the output form or not, and
// whose frames decode quickly or not. Frame threads pay only when they decode while the
// converter's own thread converts, and when a frame takes longer to decode than to hand
// over: not on one processor, not for samples that are written as they come, and not for
// FLAC, whose frames decode in microseconds (in two threads it took 1.1 to 1.2 times as
// long as in one, at 44.1 and at 48 kHz, while ALAC and WavPack took 0.9 to 1.0 times).
int DecoderThreads(int Cpus, bool ConvertsForm, bool QuickFrames);

// Whether a progress message is due at tick Now after the last one at Last
// (32-bit wrapping arithmetic, as the millisecond counter wraps).
bool ProgressDue(std::uint32_t Now, std::uint32_t Last);

using peltaro::GetTickCount;

} // namespace drumelin
