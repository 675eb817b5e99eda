#pragma once
// Reads a finished WAV file of the system's form field by field, as a reader that
// knows only the published layout would.

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>

inline std::uint32_t Le32(const QByteArray &B, int At)
{
    const auto *P = reinterpret_cast<const unsigned char *>(B.constData() + At);
    return P[0] | (P[1] << 8) | (P[2] << 16) | (std::uint32_t(P[3]) << 24);
}

inline std::uint16_t Le16(const QByteArray &B, int At)
{
    const auto *P = reinterpret_cast<const unsigned char *>(B.constData() + At);
    return static_cast<std::uint16_t>(P[0] | (P[1] << 8));
}

// Header of a file holding DataBytes sample bytes after its 46 header bytes.
inline ::testing::AssertionResult IsSystemWavHeader(const QByteArray &Header, std::uint32_t DataBytes)
{
    if (Header.size() < 46)
        return ::testing::AssertionFailure() << "header of " << Header.size() << " bytes";
    struct Field { int At; int Width; std::uint32_t Value; const char *Name; };
    const Field Fields[] = {
        {4, 4, DataBytes + 38, "RIFF size"}, {16, 4, 18, "fmt size"},   {20, 2, 1, "format tag"},
        {22, 2, 2, "channels"},              {24, 4, 44100, "rate"},    {28, 4, 44100 * 4, "bytes per second"},
        {32, 2, 4, "block align"},           {34, 2, 16, "bits"},       {36, 2, 0, "extra size"},
        {42, 4, DataBytes, "data size"},
    };
    for (const auto &[At, Tag] : {std::pair{0, "RIFF"}, {8, "WAVE"}, {12, "fmt "}, {38, "data"}})
        if (Header.mid(At, 4) != QByteArray(Tag))
            return ::testing::AssertionFailure() << "bytes " << At << ".." << At + 3 << " are not " << Tag;
    for (const Field &F : Fields) {
        const std::uint32_t Got = F.Width == 4 ? Le32(Header, F.At) : Le16(Header, F.At);
        if (Got != F.Value)
            return ::testing::AssertionFailure() << F.Name << " at " << F.At << " is " << Got << ", not " << F.Value;
    }
    return ::testing::AssertionSuccess();
}

// A whole finished file: header, then exactly the samples it announces.
inline ::testing::AssertionResult IsFinishedWavFile(const QByteArray &File)
{
    if (File.size() < 50)
        return ::testing::AssertionFailure() << "file of " << File.size() << " bytes";
    return IsSystemWavHeader(File, static_cast<std::uint32_t>(File.size() - 46));
}
