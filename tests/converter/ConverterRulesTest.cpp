#include "ConverterRules.h"
#include "ConverterState.h"
#include "WavCheck.h"
#include "WavFormat.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

using namespace drumelin;

TEST(ConverterRules, WindowHandleIsReadAsASignedDecimalCutToItsLow32Bits)
{
    struct Case { const char *Text; std::uint32_t Handle; };
    const Case Cases[] = {
        {"1025", 1025},
        {"  \t42", 42},                        // leading blanks
        {"+7", 7},
        {"-1", 0xFFFFFFFFu},                   // the low 32 bits of -1
        {"12abc", 12},                         // reading stops at the first non-digit
        {"4294967297", 1},                     // 2^32 + 1
        {"99999999999999999999999", 0xFFFFFFFFu},  // saturates at the largest 64-bit value
        {"-99999999999999999999999", 0},       // ... and at the smallest
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"0x10", 0},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ReadWindowHandle(C.Text), C.Handle) << '"' << C.Text << '"';
}

TEST(ConverterRules, APathThatDoesNotFitItsBufferIsNotStored)
{
    char Buffer[8];
    for (const auto &[Text, Stored] : {std::pair{"/a/b.wav", ""}, {"/a/b.wa", "/a/b.wa"}, {"", ""}}) {
        std::memset(Buffer, 'x', sizeof(Buffer));
        StorePath(Buffer, sizeof(Buffer), Text);
        EXPECT_STREQ(Buffer, Stored) << Text;
    }
}

TEST(ConverterRules, AChunkIsQuietOnlyWhenEveryValueLiesWithinThreshold)
{
    auto Chunk = [](std::vector<int> Values) {
        std::vector<std::uint8_t> Bytes;
        for (int V : Values) {
            Bytes.push_back(static_cast<std::uint8_t>(V & 0xFF));
            Bytes.push_back(static_cast<std::uint8_t>((V >> 8) & 0xFF));
        }
        return Bytes;
    };
    struct Case { std::vector<int> Values; bool Quiet; };
    const Case Cases[] = {
        {{}, true},
        {{0, 0, 0, 0}, true},
        {{32, -32, 31, -31}, true},
        {{0, 0, 33, 0}, false},
        {{0, 0, 0, -33}, false},   // the right channel counts as much as the left
        {{-32768, 0}, false},
        {{32767, 0}, false},
        {{256, 0}, false},         // the high byte matters: 256 is not 0
        {{-256, 0}, false},
    };
    for (const Case &C : Cases) {
        const auto Bytes = Chunk(C.Values);
        EXPECT_EQ(IsQuietChunk(Bytes.data(), Bytes.size()), C.Quiet) << ::testing::PrintToString(C.Values);
    }
}

TEST(ConverterRules, AnnouncedSizeIsTheEstimateClampedToTheCap)
{
    const std::int64_t Second = AV_TIME_BASE;
    struct Case { std::int64_t Duration; std::optional<std::uint32_t> Announced; };
    const Case Cases[] = {
        {10 * Second, 10 * 176400u},
        {Second / 4, 44100u},
        {333333, 58799u},                               // 58,799.94 truncated
        {1, 0u},                                        // rounds down to nothing, still announced
        {300 * Second - 1, OUTPUT_LIMIT - 1},           // just under the cap
        {300 * Second, OUTPUT_LIMIT},
        {7LL * 3600 * Second, OUTPUT_LIMIT},            // estimate beyond 32 bits
        {INT64_MAX, OUTPUT_LIMIT},                      // a duration a file merely claims
        {-Second, OUTPUT_LIMIT},
        {0, std::nullopt},
        {AV_NOPTS_VALUE, std::nullopt},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(AnnouncedSize(C.Duration), C.Announced) << C.Duration;
}

TEST(ConverterRules, ProgressIsDueOnlyAfterMoreThanTheInterval)
{
    struct Case { std::uint32_t Now, Last; bool Due; };
    const Case Cases[] = {
        {1000, 0, true},                     // the first write of a run
        {500, 0, false},
        {501, 0, true},
        {10500, 10000, false},
        {10501, 10000, true},
        {10499, 10000, false},
        {0xFFFFFF00u, 0xFFFFFE00u, false},   // 256 ms later
        {0xFFFFFFFFu, 0xFFFFFD00u, true},    // 767 ms later
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ProgressDue(C.Now, C.Last), C.Due) << C.Now << " after " << C.Last;
}

TEST(ConverterRules, TickCountCountsMilliseconds)
{
    // A sleep of 300 ms shows as at least 300 ticks (less one for the rounding down),
    // and as no more than the steady clock saw inside the two ticks, with room for a
    // loaded machine: a tick of whole seconds gives 0 or 1000.
    const std::uint32_t First = GetTickCount();
    const auto Start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto Slept = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    const std::uint32_t Elapsed = GetTickCount() - First;
    EXPECT_GE(Elapsed, 299u);
    EXPECT_LE(Elapsed, Slept.count() + 250);
}

TEST(WavHeader, HoldsTheFixedFormAndBothSizes)
{
    for (std::uint32_t DataBytes : {0u, 4u, 176400u, OUTPUT_LIMIT + 4096u}) {
        const peltaro::WavHeader H = peltaro::MakeWavHeader(DataBytes);
        const QByteArray Bytes(reinterpret_cast<const char *>(H.data()), static_cast<int>(H.size()));
        EXPECT_EQ(Bytes.size(), 46);
        EXPECT_TRUE(IsSystemWavHeader(Bytes, DataBytes)) << DataBytes;
    }
    // One sample frame: 50 bytes in all, RIFF size 42, data size 4.
    const peltaro::WavHeader One = peltaro::MakeWavHeader(4);
    EXPECT_EQ(One[4], 42);
    EXPECT_EQ(One[42], 4);
}
