#include "Fixtures.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Holds the fixtures' private home from before the first test to after the last,
// so that the tests' own homes nest inside its lifetime.
class TFixtureHome final : public ::testing::Environment {
public:
    void SetUp() override { Home = std::make_unique<TestHome>(); }
    void TearDown() override { Home.reset(); }
    std::unique_ptr<TestHome> Home;
};

TFixtureHome *const Environment =
    static_cast<TFixtureHome *>(::testing::AddGlobalTestEnvironment(new TFixtureHome));

// A lavfi source of one tone in mono, or of a different tone in each channel.
QStringList Mono(int Rate, int Seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=300:sample_rate=%1:duration=%2").arg(Rate).arg(Seconds), "-ac", "1"};
}

QStringList Stereo(int Rate, int Seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=%1:d=%2").arg(Rate).arg(Seconds)};
}

// The parts encoded one by one and joined byte by byte, without the headers that
// would tell a reader the length of the first part alone.
bool JoinedMp3(const QString &Out, const QList<QStringList> &Sources)
{
    QByteArray Joined;
    for (qsizetype I = 0; I < Sources.size(); ++I) {
        const QString Part = Out + QStringLiteral(".part%1.mp3").arg(I);
        if (!Ffmpeg(Sources[I] + QStringList{"-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", Part}))
            return false;
        Joined += ReadAll(Part);
    }
    QFile F(Out);
    return F.open(QIODevice::WriteOnly) && F.write(Joined) == Joined.size();
}

const std::map<QString, std::function<bool(const QString &)>> &Makers()
{
    static const std::map<QString, std::function<bool(const QString &)>> Table = {
        // 2 s, packed s16 stereo at 44.1 kHz, loud from the first chunk on.
        {"tone.wav", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i",
                            "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=44100:d=2",
                            "-c:a", "pcm_s16le", "-fflags", "+bitexact", Out});
         }},
        // MP2 decodes to planar s16: the resampler has to interleave it. Right channel silent.
        {"left.mp2", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0:s=44100:d=2", "-c:a", "mp2",
                            "-b:a", "192k", Out});
         }},
        {"mono48.mp3", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "1",
                            "-c:a", "libmp3lame", Out});
         }},
        {"mono48.ogg", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "1",
                            "-c:a", "libvorbis", Out});
         }},
        {"video-audio.mkv", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "aac",
                            "-ac", "2", Out});
         }},
        {"video-only.mkv", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4", Out});
         }},
        // Written to a pipe, the container never learns its duration.
        {"no-duration.mkv", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-c:a", "flac",
                            "-f", "matroska", "pipe:1"},
                           Out);
         }},
        // MP3 streams joined with cat: the decoder's form changes mid-stream.
        {"mono-then-stereo.mp3", [](const QString &Out) { return JoinedMp3(Out, {Mono(44100, 1), Stereo(44100, 2)}); }},
        {"stereo-then-mono.mp3", [](const QString &Out) { return JoinedMp3(Out, {Stereo(44100, 1), Mono(44100, 2)}); }},
        {"mono22k-then-stereo48k.mp3",
         [](const QString &Out) { return JoinedMp3(Out, {Mono(22050, 1), Stereo(48000, 2)}); }},
        // Each 32,768-sample frame resamples to 180,634 output frames.
        {"long-frames-8k.flac", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=20", "-c:a", "flac",
                            "-frame_size", "32768", Out});
         }},
        {"cap-300.wav", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=300", "-ac", "2",
                            "-c:a", "pcm_s16le", "-fflags", "+bitexact", Out});
         }},
        {"cap-301.wav", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=301", "-ac", "2",
                            "-c:a", "pcm_s16le", "-fflags", "+bitexact", Out});
         }},
    };
    return Table;
}

} // namespace

QString FixtureDir()
{
    const QString Dir = Environment->Home->Path() + QStringLiteral("/fixtures");
    QDir().mkpath(Dir);
    return Dir;
}

QString Fixture(const QString &Name)
{
    const QString Path = FixtureDir() + "/" + Name;
    if (!QFile::exists(Path)) {
        const auto It = Makers().find(Name);
        if (It == Makers().end() || !It->second(Path)) {
            ADD_FAILURE() << "fixture " << Name.toStdString() << " could not be made";
            QFile::remove(Path);
        }
    }
    return Path;
}

bool Ffmpeg(const QStringList &Arguments, const QString &Stdout)
{
    QProcess P;
    P.setProgram(QStringLiteral("ffmpeg"));
    P.setArguments(QStringList{"-nostdin", "-v", "error", "-y"} + Arguments);
    P.setStandardInputFile(QProcess::nullDevice());
    if (!Stdout.isEmpty())
        P.setStandardOutputFile(Stdout);
    P.start();
    return P.waitForFinished(120000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

void WriteStereoWav(const QString &Path, const std::vector<std::int16_t> &Samples)
{
    WriteWav(Path, 44100, 2, Samples);
}

void WriteWav(const QString &Path, std::uint32_t Rate, std::uint16_t Channels, const std::vector<std::int16_t> &Samples)
{
    QByteArray Data;
    for (std::int16_t S : Samples) {
        Data.append(static_cast<char>(S & 0xFF));
        Data.append(static_cast<char>((S >> 8) & 0xFF));
    }
    auto U32 = [](std::uint32_t V) {
        QByteArray B(4, 0);
        for (int I = 0; I < 4; ++I)
            B[I] = static_cast<char>(V >> (8 * I));
        return B;
    };
    auto U16 = [](std::uint16_t V) { return QByteArray{1, static_cast<char>(V & 0xFF)} + QByteArray{1, static_cast<char>(V >> 8)}; };
    const std::uint16_t BlockAlign = static_cast<std::uint16_t>(2 * Channels);
    const QByteArray File = "RIFF" + U32(36 + Data.size()) + "WAVEfmt " + U32(16) + U16(1) + U16(Channels) +
                            U32(Rate) + U32(Rate * BlockAlign) + U16(BlockAlign) + U16(16) + "data" +
                            U32(Data.size()) + Data;
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    ASSERT_EQ(F.write(File), File.size());
}

QByteArray WavData(const QByteArray &File)
{
    qsizetype At = 12;
    while (At + 8 <= File.size()) {
        const auto *P = reinterpret_cast<const unsigned char *>(File.constData() + At + 4);
        const qsizetype Size = P[0] | (P[1] << 8) | (P[2] << 16) | (qsizetype(P[3]) << 24);
        if (File.mid(At, 4) == "data")
            return File.mid(At + 8, Size);
        At += 8 + Size + (Size & 1);
    }
    return {};
}

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}
