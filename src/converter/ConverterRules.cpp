/*
 * Holds drumelin's small decisions: argument parsing, path copying, silence detection, size
 * estimates, form and thread checks, and progress timing. Each depends only on its arguments and
 * the constants of ConverterState.h.
 */
#include "ConverterRules.h"

#include <algorithm>

#include "ConverterState.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/avutil.h>
}

namespace drumelin {

std::uint32_t ReadWindowHandle(const char *Text)
{
    // strtoll reads exactly that form in the C locale and saturates on overflow.
    const long long Value = std::strtoll(Text, nullptr, 10);
    // Negative input wraps: "-1" gives 4294967295.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(Value));
}

void StorePath(char *Buffer, std::size_t Size, const char *Text)
{
    const std::size_t Length = std::strlen(Text);
    if (Length >= Size) {
        // Size must be at least 1, since even a rejected path writes the terminator.
        Buffer[0] = '\0';
        return;
    }
    std::memcpy(Buffer, Text, Length + 1);
}

bool IsQuietChunk(const std::uint8_t *Chunk, std::size_t Bytes)
{
    // Stepping in pairs ignores a trailing odd byte. Bytes 20 00 read as 32 and stay quiet; 21 00
    // read as 33 and do not.
    for (std::size_t I = 0; I + 1 < Bytes; I += 2) {
        const auto Value = static_cast<std::int16_t>(Chunk[I] | (Chunk[I + 1] << 8));
        if (Value < -SILENCE_THRESHOLD || Value > SILENCE_THRESHOLD)
            return false;
    }
    return true;
}

std::optional<std::uint32_t> AnnouncedSize(std::int64_t Duration)
{
    if (Duration == 0 || Duration == AV_NOPTS_VALUE)
        return std::nullopt;
    // 128 bits, so that a duration a file merely claims cannot overflow the product.
    const __int128 Estimate = static_cast<__int128>(Duration) * 176400 / AV_TIME_BASE;
    // Ten seconds (10,000,000 microseconds) give 1,764,000 bytes. A negative duration, or one past
    // 300 seconds, gives OUTPUT_LIMIT.
    if (Estimate < 0 || Estimate >= OUTPUT_LIMIT)
        return OUTPUT_LIMIT;
    return static_cast<std::uint32_t>(Estimate);
}

bool IsConvertibleForm(int SampleRate, int Channels)
{
    return SampleRate >= MIN_SOURCE_RATE && SampleRate <= MAX_SOURCE_RATE && Channels >= 1 &&
           Channels <= MAX_SOURCE_CHANNELS;
}

int DecoderThreads(int Cpus, bool ConvertsForm, bool QuickFrames)
{
    // On 8 processors, a resampled source with slow frames gets 2 threads; 0 processors still give
    // 1.
    return ConvertsForm && !QuickFrames ? std::clamp(Cpus, 1, MAX_DECODER_THREADS) : 1;
}

bool ProgressDue(std::uint32_t Now, std::uint32_t Last)
{
    // With Last at 1000, tick 1501 is due and tick 1500 is not.
    return Now > static_cast<std::uint32_t>(Last + PROGRESS_INTERVAL_MS);
}

} // namespace drumelin
