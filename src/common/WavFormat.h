#pragma once
// The one sound-file form of the system: a fixed 46-byte header (a "fmt " chunk
// of 18 bytes, the whole format record with its extra-size word) followed by
// 44,100 Hz stereo signed 16-bit little-endian samples.

#include <array>
#include <cstdint>

namespace peltaro {

constexpr std::uint32_t WAV_HEADER_SIZE = 46;
constexpr std::uint16_t WAV_CHANNELS = 2;
constexpr std::uint32_t WAV_SAMPLE_RATE = 44100;
constexpr std::uint16_t WAV_BITS_PER_SAMPLE = 16;
constexpr std::uint16_t WAV_BLOCK_ALIGN = 4;
constexpr std::uint32_t WAV_BYTES_PER_SECOND = 176400;

using WavHeader = std::array<std::uint8_t, WAV_HEADER_SIZE>;

// The header of a file holding DataBytes sample bytes.
constexpr WavHeader MakeWavHeader(std::uint32_t DataBytes)
{
    WavHeader H{};
    std::size_t At = 0;
    auto Tag = [&](const char (&T)[5]) {
        for (int I = 0; I < 4; ++I)
            H[At++] = static_cast<std::uint8_t>(T[I]);
    };
    auto U16 = [&](std::uint16_t V) {
        H[At++] = static_cast<std::uint8_t>(V);
        H[At++] = static_cast<std::uint8_t>(V >> 8);
    };
    auto U32 = [&](std::uint32_t V) {
        U16(static_cast<std::uint16_t>(V));
        U16(static_cast<std::uint16_t>(V >> 16));
    };
    Tag("RIFF");
    U32(DataBytes + WAV_HEADER_SIZE - 8);
    Tag("WAVE");
    Tag("fmt ");
    U32(18);
    U16(1);  // PCM
    U16(WAV_CHANNELS);
    U32(WAV_SAMPLE_RATE);
    U32(WAV_BYTES_PER_SECOND);
    U16(WAV_BLOCK_ALIGN);
    U16(WAV_BITS_PER_SAMPLE);
    U16(0);  // no extra format bytes
    Tag("data");
    U32(DataBytes);
    return H;
}

} // namespace peltaro
