#include "ConverterMessages.h"
#include "ConverterRun.h"
#include "ConverterState.h"
#include "Fixtures.h"
#include "TestEnv.h"
#include "WavCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace peltaro;

namespace {

constexpr std::uint32_t OutputLimit = 300 * 176400;

struct TStereo {
    std::vector<std::int16_t> Left, Right;
};

TStereo Channels(const QByteArray &Samples)
{
    TStereo S;
    const auto *P = reinterpret_cast<const unsigned char *>(Samples.constData());
    for (qsizetype I = 0; I + 3 < Samples.size(); I += 4) {
        S.Left.push_back(static_cast<std::int16_t>(P[I] | (P[I + 1] << 8)));
        S.Right.push_back(static_cast<std::int16_t>(P[I + 2] | (P[I + 3] << 8)));
    }
    return S;
}

double Rms(const std::vector<std::int16_t> &V)
{
    double Sum = 0;
    for (std::int16_t X : V)
        Sum += double(X) * X;
    return V.empty() ? 0 : std::sqrt(Sum / V.size());
}

QByteArray SamplesOf(const TConverterRun &Run) { return Run.TargetAtFinal.mid(46); }

std::uint32_t AnnouncedTotal(const TConverterRun &Run)
{
    for (const TMessage &M : Run.Messages)
        if (M.Msg == WM_CONVERTER_TOTAL)
            return static_cast<std::uint32_t>(M.WParam);
    return 0;
}

} // namespace

TEST(Drumelin, WritesAPackedStereoSourceUnchangedOverAnExistingFile)
{
    TestHome Home;
    const QString Source = Fixture("tone.wav");
    const QString Target = Home.Documents() + "/tone.wav";
    {
        QFile Old(Target);  // left by an earlier import: longer than the new file
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write(QByteArray(1 << 20, 'x'));
    }
    const QByteArray SourceSamples = WavData(ReadAll(Source));
    ASSERT_EQ(SourceSamples.size(), 2 * 176400);

    const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
    ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
    EXPECT_EQ(AnnouncedTotal(Run), static_cast<std::uint32_t>(SourceSamples.size()));
    EXPECT_TRUE(SamplesOf(Run) == SourceSamples) << "the decoded bytes reach the file as they are";
    EXPECT_EQ(ReadAll(Target), Run.TargetAtFinal);
}

// Every source of about 2 s; what the conversion must preserve differs per source.
enum class TContent { LeftOnly, SameInBoth, Loud };
struct TFormatCase {
    const char *Fixture;
    TContent Content;
};

class DrumelinFormats : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(DrumelinFormats, ConvertsTo44100HzStereo)
{
    TestHome Home;
    const TFormatCase &C = GetParam();
    const QString Target = Home.Documents() + "/out.wav";
    const TConverterRun Run = RunDrumelin({"{h}", Fixture(C.Fixture), Target}, Target);
    ExpectWellFormedRun(Run, WM_CONVERTER_DONE);

    const double Expected = 2 * 176400.0;
    EXPECT_NEAR(AnnouncedTotal(Run), Expected, Expected * 0.05);
    // Within a tenth of a second of the source: decoder padding and the resampler's delay.
    EXPECT_NEAR(SamplesOf(Run).size(), Expected, 17640);
    const TStereo S = Channels(SamplesOf(Run));
    EXPECT_GT(Rms(S.Left), 1000.0);
    switch (C.Content) {
    case TContent::LeftOnly:  // written planar, the right positions would hold left samples
        EXPECT_LT(Rms(S.Right), Rms(S.Left) / 100);
        break;
    case TContent::SameInBoth:
        EXPECT_EQ(S.Left, S.Right);
        break;
    case TContent::Loud:
        EXPECT_GT(Rms(S.Right), 1000.0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, DrumelinFormats,
                         ::testing::Values(TFormatCase{"left.mp2", TContent::LeftOnly},
                                           TFormatCase{"mono48.mp3", TContent::SameInBoth},
                                           TFormatCase{"mono48.ogg", TContent::SameInBoth},
                                           TFormatCase{"video-audio.mkv", TContent::Loud},
                                           TFormatCase{"video-audio.mp4", TContent::Loud}),
                         [](const auto &Info) {
                             QString Name = Info.param.Fixture;
                             return Name.replace('.', '_').replace('-', '_').toStdString();
                         });

TEST(Drumelin, AnnouncesNothingForASourceWithoutAKnownDuration)
{
    TestHome Home;
    const QString Target = Home.Documents() + "/out.wav";
    const TConverterRun Run = RunDrumelin({"{h}", Fixture("no-duration.mkv"), Target}, Target);
    ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
    EXPECT_EQ(Run.Count(WM_CONVERTER_TOTAL), 0);
}

namespace {

// The ffmpeg command's conversion of a source to the same form, as the reference.
QByteArray FfmpegConversion(const QString &Source)
{
    const QString Out = FixtureDir() + "/reference.raw";
    EXPECT_TRUE(Ffmpeg({"-i", Source, "-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le", "-f", "s16le", Out}));
    return ReadAll(Out);
}

// Bytes of the leading sample frames whose every value lies within -32..32.
qsizetype QuietLead(const QByteArray &Samples)
{
    const TStereo S = Channels(Samples);
    std::size_t Quiet = 0;
    while (Quiet < S.Left.size() && std::abs(S.Left[Quiet]) <= 32 && std::abs(S.Right[Quiet]) <= 32)
        ++Quiet;
    return qsizetype(Quiet) * 4;
}

bool SameInBoth(const TStereo &S) { return S.Left == S.Right; }

TStereo Seconds(const QByteArray &Samples, double From, double To)
{
    return Channels(Samples.mid(qsizetype(From * 44100) * 4, qsizetype((To - From) * 44100) * 4));
}

} // namespace

// A decoder whose form changes mid-stream: every frame is converted in its own form,
// so the whole sound arrives, as the ffmpeg command gives it, each part with its own
// channels. Also: one frame that resamples to more than one conversion call delivers.
TEST(Drumelin, ConvertsEveryFrameWhateverItsForm)
{
    TestHome Home;
    // The first part lasts ChangeAt seconds, the second to the end.
    struct Case { const char *Fixture; double ChangeAt; bool FirstStereo, SecondStereo; };
    const Case Cases[] = {
        {"mono-then-stereo.mp3", 1, false, true},
        {"stereo-then-mono.mp3", 1, true, false},
        {"mono22k-then-stereo48k.mp3", 1, false, true},  // the rate changes too
        {"long-frames-8k.flac", 10, false, false},        // 32,768-sample frames throughout
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Fixture);
        const QString Source = Fixture(C.Fixture);
        const QByteArray Reference = FfmpegConversion(Source);
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        const QByteArray Written = SamplesOf(Run);
        ASSERT_GT(Reference.size(), 2 * 176400);
        // Nothing more than the reference, and nothing less but the leading quiet that
        // may go with its chunk and 10 ms at the very end (the resampler is not flushed there).
        EXPECT_LE(Written.size(), Reference.size());
        EXPECT_GE(Written.size(), Reference.size() - QuietLead(Reference) - 1764);

        const double End = Written.size() / 176400.0;
        const TStereo First = Seconds(Written, 0.1, C.ChangeAt - 0.1);
        const TStereo Second = Seconds(Written, C.ChangeAt + 0.1, End - 0.1);
        EXPECT_GT(Rms(First.Left), 1000.0);
        EXPECT_GT(Rms(Second.Left), 1000.0);
        EXPECT_NE(SameInBoth(First), C.FirstStereo);
        EXPECT_NE(SameInBoth(Second), C.SecondStereo);
        QFile::remove(Target);
    }
}

// A header may claim a rate or channel count that no real audio has; such a source
// fails at once, before the resampler is set up, the size announced or the target made.
TEST(Drumelin, RefusesRatesAndChannelCountsThatNoAudioHas)
{
    TestHome Home;
    struct Case { const char *Name; std::uint32_t Rate; std::uint16_t Channels; bool Converted; };
    const Case Cases[] = {
        {"1,330,752,580 Hz", 1330752580, 2, false},  // would cost the resampler 2 GB
        {"2,822,401 Hz", 2822401, 2, false},
        {"2,822,400 Hz", 2822400, 2, true},         // DSD512 as FFmpeg decodes it
        {"1,000 Hz", 1000, 1, true},
        {"999 Hz", 999, 1, false},
        {"65 channels", 44100, 65, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // 10 ms or more of a tone that the conversion keeps, in every channel.
        const std::uint32_t Frames = std::clamp<std::uint32_t>(C.Rate / 100, 4096, 32768);
        const double Step = 2 * std::numbers::pi * std::min(1000.0, C.Rate / 20.0) / C.Rate;
        std::vector<std::int16_t> Samples;
        for (std::uint32_t I = 0; I < Frames; ++I)
            Samples.insert(Samples.end(), C.Channels, static_cast<std::int16_t>(20000 * std::sin(I * Step)));
        const QString Source = Home.Path() + "/claimed.wav";
        WriteWav(Source, C.Rate, C.Channels, Samples);

        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
        if (C.Converted) {
            ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
            // Less the resampler's delay at the end (16 source frames) that is not flushed.
            EXPECT_NEAR(SamplesOf(Run).size(), Frames * 176400.0 / C.Rate, (32.0 / C.Rate + 0.001) * 176400);
        } else {
            ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
            EXPECT_EQ(Run.Count(WM_CONVERTER_TOTAL), 0);
            EXPECT_FALSE(QFile::exists(Target));
        }
        QFile::remove(Target);
    }
}

// Leading near-silence goes a decoded chunk at a time (the WAV demuxer hands over
// 1,024 sample frames a chunk): the written sound begins with the whole chunk that
// holds the first value beyond 32, its quiet beginning included.
TEST(Drumelin, DropsLeadingQuietChunksOnly)
{
    TestHome Home;
    struct Case { const char *Name; int Channel; std::int16_t Value; };
    const Case Cases[] = {{"left 33", 0, 33}, {"right -33", 1, -33}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        constexpr int QuietFrames = 20300;  // not a multiple of the chunk size
        std::vector<std::int16_t> Samples;
        for (int I = 0; I < QuietFrames; ++I) {  // the extremes -32 and 32 are still quiet
            Samples.push_back(static_cast<std::int16_t>(I % 2 ? 32 : -32));
            Samples.push_back(static_cast<std::int16_t>(I % 3 - 1));
        }
        Samples.push_back(C.Channel == 0 ? C.Value : 0);
        Samples.push_back(C.Channel == 1 ? C.Value : 0);
        for (int I = 0; I < 5000; ++I)  // quiet again, then a loud passage, then a quiet end
            Samples.insert(Samples.end(), {3, -3});
        for (int I = 0; I < 10000; ++I)
            Samples.insert(Samples.end(), {static_cast<std::int16_t>(8000 * std::sin(I * 0.06)), 0});
        for (int I = 0; I < 3000; ++I)
            Samples.insert(Samples.end(), {0, 0});
        const QString Source = Home.Path() + "/quiet-start.wav";
        WriteStereoWav(Source, Samples);
        const QByteArray SourceSamples = WavData(ReadAll(Source));

        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        const QByteArray Written = SamplesOf(Run);
        ASSERT_TRUE(SourceSamples.endsWith(Written)) << "the sound is the source from some point to its end";
        const qsizetype Dropped = SourceSamples.size() - Written.size();
        EXPECT_EQ(Dropped % 4, 0);
        EXPECT_GT(Dropped, 0) << "leading quiet chunks are dropped";
        EXPECT_LT(Dropped, qsizetype(QuietFrames) * 4) << "the chunk holding the loud value is written from its start";
    }
}

TEST(Drumelin, FailsOnASourceQuietFromStartToEndAndLeavesAnEmptyFile)
{
    TestHome Home;
    std::vector<std::int16_t> Samples;
    QRandomGenerator Random(7);
    for (int I = 0; I < 2 * 44100 * 2; ++I)
        Samples.push_back(static_cast<std::int16_t>(Random.bounded(-32, 33)));
    const QString Source = Home.Path() + "/quiet.wav";
    WriteStereoWav(Source, Samples);
    const QString Target = Home.Documents() + "/out.wav";
    QFile Old(Target);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    Old.write("left over");
    Old.close();

    const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
    ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
    EXPECT_EQ(Run.Count(WM_CONVERTER_TOTAL), 1);
    EXPECT_TRUE(Run.TargetAtFinalExists);
    EXPECT_EQ(QFileInfo(Target).size(), 0);
}

// 300 s of output is the cap, tested strictly and between packets: a source of exactly
// 300 s is converted whole; a longer one stops after the packet that passes the cap.
TEST(Drumelin, StopsAfterThePacketThatPassesTheCap)
{
    TestHome Home;
    struct Case { const char *Fixture; bool Capped; };
    for (const Case &C : {Case{"cap-300.wav", false}, Case{"cap-301.wav", true}}) {
        SCOPED_TRACE(C.Fixture);
        const QByteArray SourceSamples = WavData(ReadAll(Fixture(C.Fixture)));
        ASSERT_GE(SourceSamples.size(), qsizetype(OutputLimit));
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Fixture(C.Fixture), Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        EXPECT_EQ(AnnouncedTotal(Run), OutputLimit);
        const QByteArray Written = SamplesOf(Run);
        EXPECT_TRUE(SourceSamples.startsWith(Written));
        if (C.Capped) {
            EXPECT_GT(Written.size(), qsizetype(OutputLimit));
            EXPECT_LE(Written.size(), qsizetype(OutputLimit) + 65536) << "at most one packet past the cap";
        } else {
            EXPECT_EQ(Written.size(), SourceSamples.size());
        }
        QFile::remove(Target);
    }
}

// Source names are only ever local file names: nothing in them selects another
// protocol, and blanks, quotes, '%', '?', '#' and non-ASCII letters are kept literally.
TEST(Drumelin, ReadsSourceNamesAsLocalFileNamesOnly)
{
    TestHome Home;
    const QString Dir = Home.Path() + QStringLiteral("/src dir 'q' \"dq\" äöü");
    const QStringList Names = {
        QStringLiteral("tône 50%?#x \"q\" 'a'.wav"),
        QStringLiteral("pipe:0"),
        QStringLiteral("concat:missing.wav"),
        QStringLiteral("http://example.invalid/a.wav"),
        QStringLiteral("file:%41.wav"),
    };
    const QByteArray Tone = ReadAll(Fixture("tone.wav"));
    for (const QString &Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        QDir().mkpath(QFileInfo(Dir + "/" + Name).absolutePath());
        QFile F(Dir + "/" + Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Tone);
        F.close();
        const QString Target = Home.Documents() + QStringLiteral("/target dir ü \"x\"/out 'ü'.wav");
        QDir().mkpath(QFileInfo(Target).absolutePath());
        for (const QString &Source : {Dir + "/" + Name, Name}) {  // absolute, and relative to the folder
            const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target, Dir);
            ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
            EXPECT_TRUE(SamplesOf(Run) == WavData(Tone));
            QFile::remove(Target);
        }
    }
}

// One import converts one file: a source that names others (a playlist, a manifest, a
// concatenation script) is refused, so that what it names is never read outside the bound.
// Each names files of real sound, which the ffmpeg command reads.
TEST(Drumelin, RefusesSourcesThatOpenOtherFiles)
{
    TestHome Home;
    auto Folder = [&](const char *Name) {
        const QString Dir = Home.Path() + "/" + Name;
        QDir().mkpath(Dir);
        return Dir;
    };
    auto Write = [](const QString &Path, const QByteArray &Bytes) {
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return Path;
    };
    const QStringList Tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2"};
    struct Case { const char *Name; QString Source; };
    const QString Playlist = Folder("playlist");
    Write(Playlist + "/sound.mp3", ReadAll(Fixture("mono48.mp3")));
    const QString Hls = Folder("hls"), Dash = Folder("dash"), Concat = Folder("concat");
    ASSERT_TRUE(Ffmpeg(Tone + QStringList{"-c:a", "aac", "-f", "hls", Hls + "/stream.m3u8"}));
    ASSERT_TRUE(Ffmpeg(Tone + QStringList{"-c:a", "aac", "-f", "dash", Dash + "/stream.mpd"}));
    Write(Concat + "/tone.wav", ReadAll(Fixture("tone.wav")));
    const Case Cases[] = {
        {"playlist naming an MP3", Write(Playlist + "/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n"
                                                                  "sound.mp3\n#EXT-X-ENDLIST\n")},
        {"HLS stream", Hls + "/stream.m3u8"},
        {"DASH manifest", Dash + "/stream.mpd"},
        {"concatenation script", Write(Concat + "/list.txt", "ffconcat version 1.0\nfile tone.wav\nfile tone.wav\n")},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_GT(FfmpegConversion(C.Source).size(), 176400) << "the files it names hold sound";
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", C.Source, Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
        EXPECT_FALSE(QFile::exists(Target));
    }
}

// The handle is read as a decimal number; whatever does not begin with one gives 0,
// a window no message reaches, and the conversion runs all the same.
TEST(Drumelin, ReadsTheWindowHandleArgument)
{
    TestHome Home;
    struct Case { QString Handle; bool Reached; };
    const Case Cases[] = {
        {"{h}", true},      {" \t{h}", true}, {"+{h}", true}, {"{h}xyz", true},
        {"{h+2^32}", true},  // only the low 32 bits count
        {"{h-2^32}", true},  // a negative number, cut the same way
        {"0", false},       {"abc", false},    {"", false},   {"x{h}", false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Handle.toStdString());
        const QString Target = Home.Documents() + "/out.wav";
        QFile::remove(Target);
        const TConverterRun Run = RunDrumelin({C.Handle, Fixture("tone.wav"), Target}, Target);
        ASSERT_FALSE(Run.TimedOut);
        EXPECT_EQ(Run.ExitCode, 0);
        if (C.Reached) {
            ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        } else {
            EXPECT_TRUE(Run.Messages.empty());
            EXPECT_TRUE(IsFinishedWavFile(ReadAll(Target)));
        }
    }
}

TEST(Drumelin, ExitsWithMinusOneOnAnyOtherArgumentCount)
{
    TestHome Home;
    const QString Target = Home.Documents() + "/out.wav";
    const QString Source = Fixture("tone.wav");
    const QList<QStringList> Lines = {{}, {"{h}"}, {"{h}", Source}, {"{h}", Source, Target, Target}};
    for (const QStringList &Line : Lines) {
        SCOPED_TRACE(Line.join(' ').toStdString());
        const TConverterRun Run = RunDrumelin(Line, Target);
        ASSERT_FALSE(Run.TimedOut);
        EXPECT_EQ(Run.ExitCode, 255) << "exit code -1";
        EXPECT_TRUE(Run.Messages.empty());
        EXPECT_FALSE(QFile::exists(Target));
    }
}

// Bad input never crashes or hangs: one final message and exit code 0 every time.
TEST(Drumelin, FailsCleanlyOnSourcesItCannotRead)
{
    TestHome Home;
    const QString Dir = Home.Path() + "/bad";
    QDir().mkpath(Dir + "/a folder.wav");
    auto Write = [&](const QString &Name, const QByteArray &Bytes) {
        QFile F(Dir + "/" + Name);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return F.fileName();
    };
    const QByteArray Tone = ReadAll(Fixture("tone.wav"));
    struct Case { QString Name; QString Source; bool AnnouncesSize; };
    const Case Cases[] = {
        {"empty file", Write("empty.wav", {}), false},
        {"text file", Write("notes.txt", QByteArray("Remember to buy milk.\n").repeated(200)), false},
        {"header cut short", Write("short.wav", Tone.left(30)), false},
        {"folder", Dir + "/a folder.wav", false},
        {"missing file", Dir + "/missing.wav", false},
        {"video without audio", Fixture("video-only.mkv"), false},
        {"path too long", Dir + "/" + QString(PATH_MAX, 'a'), false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", C.Source, Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
        EXPECT_EQ(Run.Count(WM_CONVERTER_TOTAL), C.AnnouncesSize ? 1 : 0);
        EXPECT_FALSE(QFile::exists(Target)) << "no target is created for a source that does not open";
    }
}

TEST(Drumelin, EndsWithOneFinalMessageOnDamagedSources)
{
    TestHome Home;
    const QByteArray Mp3 = ReadAll(Fixture("mono48.mp3"));
    QByteArray Noise(256 * 1024, 0);
    QRandomGenerator Random(2024);
    Random.fillRange(reinterpret_cast<quint32 *>(Noise.data()), Noise.size() / 4);
    // A decode error costs only the packet it happens in: what follows the damage is
    // decoded as usual, so a damaged middle still yields nearly the whole sound.
    struct Case { const char *Name; QByteArray Bytes; bool DecodesPastTheDamage; };
    const Case Cases[] = {
        {"mp3 cut in the middle", Mp3.left(Mp3.size() / 2), false},
        {"mp3 with a damaged middle", Mp3.left(Mp3.size() / 3) + Noise.left(4000) + Mp3.mid(Mp3.size() / 3), true},
        {"random bytes", Noise, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Source = Home.Path() + "/damaged.bin";
        QFile F(Source);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(C.Bytes);
        F.close();
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
        ExpectWellFormedRun(Run);
        if (C.DecodesPastTheDamage) {
            EXPECT_EQ(Run.Final(), WM_CONVERTER_DONE);
            EXPECT_GT(SamplesOf(Run).size(), 0.8 * 2 * 176400);  // the source is 2 s long
        }
        QFile::remove(Target);
    }
}

namespace {

// What drumelin's messages do not show: how much of its source it reads. Its steps run
// here, in this process, as the converter runs them.
struct TReading {
    std::uint32_t DataBytes = 0;
    std::int64_t BytesRead = 0;
};

TReading ReadAsTheConverterDoes(const QString &Source, const QString &Target,
                                std::int64_t HeapLimit = drumelin::HEAP_LIMIT, int DecoderThreads = 0)
{
    av_log_set_level(AV_LOG_QUIET);
    drumelin::ConverterState S;
    S.heap_limit = HeapLimit;
    S.decoder_threads = DecoderThreads;
    drumelin::audio_started = false;
    if (drumelin::OpenInput(S, QFile::encodeName(Source).constData()) == 0 &&
        drumelin::CreateOutputFile(S, QFile::encodeName(Target).constData()) == 0) {
        while (drumelin::ReadNextPacket(S) == 0 && S.data_bytes <= drumelin::OUTPUT_LIMIT) {
        }
    }
    TReading R;
    R.DataBytes = S.data_bytes;
    if (S.source)
        R.BytesRead = S.source->bytes_read;
    drumelin::CloseConverter(S);
    return R;
}

// The most read of a source beyond its header and its frames: the limit, the format
// probe's first megabyte and the read that passes the limit.
constexpr std::int64_t MostReadWithoutFrame = drumelin::READ_WITHOUT_FRAME_LIMIT + (2 << 20);

} // namespace

// A large file without sound fails whatever its name says, once a bounded part of it has
// been read: FFmpeg may hold all that it reads without finding a frame, as it did with
// zeros or text named ".mp3" (each read is checked there; the other names fail at the probe).
TEST(Drumelin, FailsOnLargeSourcesWithoutSoundAfterReadingPartOfThem)
{
    TestHome Home;
    for (const char *Content : {"zeros-48mb.bin", "random-48mb.bin", "text-48mb.bin"}) {
        const QString Bytes = Fixture(Content);
        ASSERT_GT(QFileInfo(Bytes).size(), 3 * MostReadWithoutFrame / 2);
        for (const QString Extension : {"mp3", "wav", "mp4"}) {
            SCOPED_TRACE(QStringLiteral("%1 named .%2").arg(Content, Extension).toStdString());
            const QString Source = Home.Path() + "/source." + Extension;
            QFile::remove(Source);
            ASSERT_TRUE(QFile::link(Bytes, Source));
            const QString Target = Home.Documents() + "/out.wav";
            ExpectWellFormedRun(RunDrumelin({"{h}", Source, Target}, Target), WM_CONVERTER_FAILED);
            if (Extension == "mp3") {
                const TReading Reading = ReadAsTheConverterDoes(Source, Target);
                EXPECT_EQ(Reading.DataBytes, 0u);
                EXPECT_LE(Reading.BytesRead, MostReadWithoutFrame);
            }
            QFile::remove(Target);
        }
    }
}

// Much may come ahead of the sound or within it: a cover picture or a metadata chunk in
// the header, however large, or megabytes of another stream, in one piece or as many
// small packets whose container spends more than the bound on them.
TEST(Drumelin, ConvertsSourcesWithMuchAheadOfOrWithinTheirSoundWhole)
{
    TestHome Home;
    struct Case { const char *Fixture; double Seconds; bool BeyondTheBound; };
    const Case Cases[] = {
        {"cover-8mb.mp3", 2, false},
        {"cover-32mb.mp3", 2, false},
        {"metadata-32mb.wav", 2, false},
        {"late-audio.mkv", 2, true},
        {"paused-sound.ts", 10, true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Fixture);
        if (C.BeyondTheBound) {
            ASSERT_GT(QFileInfo(Fixture(C.Fixture)).size(), MostReadWithoutFrame) << "more than the bound lies ahead of or within the sound";
        }
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Fixture(C.Fixture), Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        EXPECT_NEAR(SamplesOf(Run).size(), C.Seconds * 176400, 17640);
        EXPECT_GT(Rms(Channels(SamplesOf(Run)).Left), 1000.0);
        QFile::remove(Target);
    }
}

// After the sound, the same bound ends the reading of what holds none: zeros, which the
// parser never splits, or frames that it hands on as packets but that decode to nothing.
TEST(Drumelin, EndsASourceWhoseSoundIsFollowedByLargeJunk)
{
    TestHome Home;
    struct Case { const char *Fixture; const char *Sound; };
    const Case Cases[] = {
        {"sound-then-zeros.mp3", "mono48.mp3"},
        {"sound-then-empty-frames.aac", "sound.aac"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Fixture);
        const QString Source = Fixture(C.Fixture);
        const QString Target = Home.Documents() + "/out.wav";
        const TConverterRun Run = RunDrumelin({"{h}", Source, Target}, Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_DONE);
        EXPECT_NEAR(SamplesOf(Run).size(), 2 * 176400.0, 17640);
        const TReading Reading = ReadAsTheConverterDoes(Source, Target);
        EXPECT_EQ(Reading.DataBytes, static_cast<std::uint32_t>(SamplesOf(Run).size()));
        EXPECT_LE(Reading.BytesRead, ReadAll(Fixture(C.Sound)).size() + MostReadWithoutFrame);
        QFile::remove(Target);
    }
}

// The heap is looked at between reads, the header's included: once it has grown past
// its limit, the source is read no more, and what was decoded until then is kept, as after
// the read bound. A limit just above what this process holds stands in for the real one.
TEST(Drumelin, ReadsNoMoreOnceTheHeapPassesItsLimit)
{
    TestHome Home;
    constexpr std::int64_t Headroom = 8 << 20;
    // The comment is read in one piece into a block made for it beforehand, which the
    // heap check sees at its next look: the reading ends there, but the piece is read.
    struct Case { const char *Fixture; double Seconds; std::int64_t ReadInOnePiece; };
    const Case Cases[] = {
        {"metadata-32mb.wav", 0, 32 << 20},       // the header's comment is larger than the headroom
        {"zeroed-sound-under-video.mkv", 2, 0},  // the sound's parser holds the zeros it reads
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Fixture);
        const QString Source = Fixture(C.Fixture);
        const QString Target = Home.Documents() + "/out.wav";
        ASSERT_GT(QFileInfo(Source).size(), 3 * Headroom);
        // Within the real limit, each is read far past the headroom and its sound converted.
        const TReading Whole = ReadAsTheConverterDoes(Source, Target);
        EXPECT_NEAR(Whole.DataBytes, 2 * 176400.0, 17640);
        EXPECT_GT(Whole.BytesRead, 3 * Headroom);

        const TReading Limited = ReadAsTheConverterDoes(Source, Target, drumelin::HeapInUse() + Headroom);
        EXPECT_NEAR(Limited.DataBytes, C.Seconds * 176400, 17640);
        // Looked at again once a quarter of the room left has been read, or a megabyte.
        EXPECT_LE(Limited.BytesRead, C.ReadInOnePiece + Headroom + Headroom / 4 + (1 << 20));
        QFile::remove(Target);
    }
}

// A decoder in frame threads holds the last frames of the source in its threads when the
// input ends; the converter drains them all, whatever the machine would choose.
TEST(Drumelin, ConvertsTheLastFramesOfEveryDecoderThread)
{
    TestHome Home;
    const QString Source = Fixture("tone.flac");
    const QByteArray Reference = FfmpegConversion(Source);
    ASSERT_NEAR(Reference.size(), 2 * 176400.0, 1764);
    for (const int Threads : {1, 2, 4}) {
        SCOPED_TRACE(Threads);
        const QString Target = Home.Documents() + "/out.wav";
        const TReading Reading = ReadAsTheConverterDoes(Source, Target, drumelin::HEAP_LIMIT, Threads);
        EXPECT_EQ(Reading.DataBytes, static_cast<std::uint32_t>(Reference.size()));
        EXPECT_TRUE(WavData(ReadAll(Target)) == Reference) << "the same samples as the ffmpeg command";
        QFile::remove(Target);
    }
}

// Failed writes are not reported, but only the bytes that reach the target count:
// a target that takes none leaves nothing to report as done.
TEST(Drumelin, CountsOnlyTheSampleBytesThatReachTheTarget)
{
    TestHome Home;
    const QString Full = QStringLiteral("/dev/full");  // every write fails with "no space left"
    if (!QFileInfo(Full).isWritable())
        GTEST_SKIP() << "no writable /dev/full";
    const TConverterRun Run = RunDrumelin({"{h}", Fixture("tone.wav"), Full}, Full);
    ASSERT_FALSE(Run.TimedOut);
    EXPECT_EQ(Run.ExitCode, 0);
    ASSERT_FALSE(Run.Messages.empty());
    EXPECT_EQ(Run.Messages.back().Msg, WM_CONVERTER_FAILED);
    EXPECT_EQ(Run.Count(WM_CONVERTER_DONE) + Run.Count(WM_CONVERTER_FAILED), 1);
    for (const TMessage &M : Run.Messages) {
        if (M.Msg == WM_CONVERTER_PROGRESS) {
            EXPECT_EQ(M.WParam, 0u) << "progress counts written bytes, not bytes asked for";
        }
    }
}

TEST(Drumelin, FailsWhenTheTargetCannotBeCreated)
{
    TestHome Home;
    const QString Blocker = Home.Path() + "/a file";
    QFile F(Blocker);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.close();
    QDir().mkpath(Home.Path() + "/a folder");
    struct Case { const char *Name; QString Target; };
    const Case Cases[] = {
        {"folder is a file", Blocker + "/out.wav"},
        {"folder missing", Home.Path() + "/no such folder/out.wav"},
        {"target is a folder", Home.Path() + "/a folder"},
        {"path too long", Home.Documents() + "/" + QString(PATH_MAX, 'b')},
        {"empty path", QString()},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TConverterRun Run = RunDrumelin({"{h}", Fixture("tone.wav"), C.Target}, C.Target);
        ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
        EXPECT_EQ(Run.Count(WM_CONVERTER_TOTAL), 1) << "the source was opened first";
    }
    if (::geteuid() != 0) {  // permissions do not stop the superuser
        const QString Locked = Home.Path() + "/locked";
        QDir().mkpath(Locked);
        QFile::setPermissions(Locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const TConverterRun Run = RunDrumelin({"{h}", Fixture("tone.wav"), Locked + "/out.wav"}, Locked + "/out.wav");
        ExpectWellFormedRun(Run, WM_CONVERTER_FAILED);
        QFile::setPermissions(Locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
