#pragma once
// Fixtures of the sound tests: a private home with the program's folders, sound
// files written by the tests, and the test wave-out output installed.

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "EventLoop.h"
#include "Functions.h"
#include "SharedState.h"
#include "TestEnv.h"
#include "TickPlayer.h"
#include "WavFormat.h"
#include "WaveOutTestDevice.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace soundtest {

using Bytes = std::vector<std::uint8_t>;

// Frames of stereo samples that are never 0 or near it, and differ from frame to
// frame, from channel to channel and from Seed to Seed.
inline Bytes Samples(std::size_t Frames, int Seed)
{
    Bytes Out(Frames * 4);
    for (std::size_t I = 0; I < Frames; ++I) {
        const auto Left = static_cast<std::int16_t>(1000 + (I * 7 + static_cast<std::size_t>(Seed) * 1009) % 20000);
        const auto Right = static_cast<std::int16_t>(-1000 - static_cast<std::int16_t>((I * 13 + static_cast<std::size_t>(Seed) * 307) % 20000));
        std::memcpy(&Out[I * 4], &Left, 2);
        std::memcpy(&Out[I * 4 + 2], &Right, 2);
    }
    return Out;
}

inline void WriteBytes(const QString &Path, const Bytes &Content)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
    ASSERT_EQ(File.write(reinterpret_cast<const char *>(Content.data()), static_cast<qint64>(Content.size())),
              static_cast<qint64>(Content.size()));
}

// A file in the system's WAV form holding these samples.
inline Bytes WavFile(const Bytes &Data)
{
    const peltaro::WavHeader Header = peltaro::MakeWavHeader(static_cast<std::uint32_t>(Data.size()));
    Bytes File(Header.size() + Data.size());
    std::copy(Data.begin(), Data.end(), std::copy(Header.begin(), Header.end(), File.begin()));
    return File;
}

inline Bytes Block(const char *Data, std::size_t Length)
{
    return Bytes(reinterpret_cast<const std::uint8_t *>(Data), reinterpret_cast<const std::uint8_t *>(Data) + Length);
}

inline Bytes Slice(const Bytes &From, std::size_t Offset, std::size_t Length)
{
    return Bytes(From.begin() + static_cast<std::ptrdiff_t>(Offset),
                 From.begin() + static_cast<std::ptrdiff_t>(Offset + Length));
}

// The program's folders in a private home; the resource folder is a temporary
// one too, so the tests choose which sound files it holds.
class SoundFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        peltaro::InitPaths();
        peltaro::ResourcePath = Home.Path() + QStringLiteral("/Resource/");
        ASSERT_TRUE(QDir().mkpath(peltaro::ResourcePath));
        ASSERT_TRUE(QDir(peltaro::DataPath).exists());
        ResetSharedState();
    }
    void TearDown() override { ResetSharedState(); }

    void WriteResource(const QString &Name, const Bytes &Content) { WriteBytes(peltaro::ResourcePath + Name, Content); }
    void WriteData(const QString &Name, const Bytes &Content) { WriteBytes(peltaro::DataPath + Name, Content); }

    TestHome Home;
};

// The same with the test wave-out output in place of the sound card.
class SoundPlayers : public SoundFolders {
protected:
    peltaro::TTestWaveOut Output;
};

} // namespace soundtest
