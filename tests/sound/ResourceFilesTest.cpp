// The generated Resource folder: every sound the program names is there, in the
// system's WAV form, audible and unclipped, each one its own.

#include "SoundTestSupport.h"
#include "WavCheck.h"

#include <algorithm>

using namespace soundtest;

namespace {

// An unreadable file gives an empty result, which the size check in the test then reports.
Bytes ReadAll(const QString &Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QByteArray Content = File.readAll();
    return Bytes(Content.begin(), Content.end());
}

} // namespace

TEST(ResourceFiles, SoundsAreInTheSystemFormAndDistinct)
{
    struct Case {
        const char *Name;
        double MinSeconds, MaxSeconds;
    };
    const Case Cases[] = {
        {"Alarm-Clock-1.wav", 2.0, 10.0}, {"Alarm-Clock-2.wav", 2.0, 10.0}, {"Tick1.wav", 1.0, 1.0},
        {"Tick2.wav", 1.0, 1.0},          {"Tick3.wav", 1.0, 1.0},          {"Tick4.wav", 1.0, 1.0},
        {"Tick5.wav", 1.0, 1.0},
    };
    std::vector<Bytes> Seen;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = ReadAll(QStringLiteral(PELTARO_RESOURCE_DIR "/") + C.Name);
        ASSERT_GT(File.size(), 46u);
        const std::uint32_t DataBytes = static_cast<std::uint32_t>(File.size() - 46);
        EXPECT_TRUE(IsFinishedWavFile(QByteArray(reinterpret_cast<const char *>(File.data()), qsizetype(File.size()))));
        EXPECT_EQ(DataBytes % 4, 0u);
        // 44100 frames of 4 bytes make 176400 bytes a second, so each tick must hold exactly
        // 176400 data bytes.
        const double Seconds = DataBytes / 176400.0;
        EXPECT_GE(Seconds, C.MinSeconds);
        EXPECT_LE(Seconds, C.MaxSeconds);

        int Peak = 0;
        // Reads 16-bit samples from offset 46 in host byte order; the I + 1 bound skips a lone
        // trailing byte.
        for (std::size_t I = 46; I + 1 < File.size(); I += 2) {
            std::int16_t Sample;
            std::memcpy(&Sample, &File[I], 2);
            Peak = std::max(Peak, std::abs(static_cast<int>(Sample)));
        }
        EXPECT_GE(Peak, 32768 / 4) << "too quiet to hear";
        // A sample at 32767, or at -32768 whose absolute value is 32768, counts as clipped.
        EXPECT_LT(Peak, 32767) << "clipped";
        // Whole files are compared byte for byte with every file read before.
        EXPECT_EQ(std::count(Seen.begin(), Seen.end(), File), 0) << "the same sound as another file";
        Seen.push_back(File);
    }
}
