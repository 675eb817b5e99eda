#include "Fixtures.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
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

// An MP3 of a 2 s tone behind an ID3 tag that holds a cover picture of a little more than
// Side * Side * 3 bytes (an uncompressed bitmap).
bool CoveredMp3(const QString &Out, int Side)
{
    return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-f", "lavfi", "-i",
                   QStringLiteral("color=c=red:s=%1x%1:d=0.04").arg(Side), "-map", "0:a", "-map", "1:v",
                   "-frames:v", "1", "-ac", "2", "-c:a", "libmp3lame", "-c:v", "bmp", "-disposition:v",
                   "attached_pic", Out});
}

bool WriteFile(const QString &Out, const QByteArray &Bytes)
{
    QFile F(Out);
    return F.open(QIODevice::WriteOnly) && F.write(Bytes) == Bytes.size();
}

QByteArray Le32(std::uint32_t V)
{
    QByteArray B(4, 0);
    for (int I = 0; I < 4; ++I)
        B[I] = static_cast<char>(V >> (8 * I));
    return B;
}

QByteArray RiffChunk(const QByteArray &Id, const QByteArray &Data)
{
    return Id + Le32(static_cast<std::uint32_t>(Data.size())) + Data + QByteArray(Data.size() & 1, '\0');
}

constexpr qsizetype LargeSize = 48 << 20;

// ADTS frames of AAC at 44.1 kHz in stereo, each 1 KB, whose only element ends the frame:
// the parser hands each one on as a packet, and the decoder makes no sound of it.
QByteArray EmptyAdtsFrames(qsizetype Bytes)
{
    constexpr int Length = 1024;
    const char Header[] = {'\xFF', '\xF1', '\x50', static_cast<char>(0x80 | (Length >> 11)),
                           static_cast<char>((Length >> 3) & 0xFF), static_cast<char>(((Length & 7) << 5) | 0x1F),
                           '\xFC'};
    QByteArray Frame(Header, sizeof(Header));
    Frame += '\xE0';  // the element that ends the frame, then fill
    Frame += QByteArray(Length - Frame.size(), '\0');
    return Frame.repeated(Bytes / Length);
}

// 2 s of MP2 at 48 kHz under a video, then Bytes of zeros in the sound's packets (64 KB
// each) while the video runs on. The sound's parser finds no frame in the zeros and holds
// them all, while the video's packets keep restarting the read bound.
bool ZeroedSoundUnderVideo(const QString &Out, qsizetype Bytes)
{
    const QString Part = Out + ".part.mkv";
    if (!Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=16x16:rate=25:duration=2", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg4", "-g", "1", "-c:a", "mp2",
                 "-b:a", "384k", "-ac", "2", Part}))
        return false;
    AVFormatContext *In = nullptr;
    AVFormatContext *Muxer = nullptr;
    AVPacket *Packet = av_packet_alloc();
    AVPacket *Video = av_packet_alloc();
    bool Made = false;
    if (Packet && Video && avformat_open_input(&In, QFile::encodeName(Part).constData(), nullptr, nullptr) == 0 &&
        avformat_find_stream_info(In, nullptr) >= 0 && In->nb_streams == 2 &&
        avformat_alloc_output_context2(&Muxer, nullptr, "matroska", nullptr) >= 0) {
        Made = true;
        for (unsigned I = 0; I < In->nb_streams && Made; ++I) {
            AVStream *Stream = avformat_new_stream(Muxer, nullptr);
            Made = Stream && avcodec_parameters_copy(Stream->codecpar, In->streams[I]->codecpar) >= 0;
            if (Made)
                Stream->codecpar->codec_tag = 0;
        }
        Made = Made && avio_open(&Muxer->pb, QFile::encodeName(Out).constData(), AVIO_FLAG_WRITE) >= 0 &&
               avformat_write_header(Muxer, nullptr) >= 0;
        const AVRational Ms{1, 1000};
        int AudioIndex = -1;
        std::int64_t End = 0;  // where the source's packets end, in ms
        auto Write = [&](AVPacket *P, int Index, AVRational From) {
            P->stream_index = Index;
            av_packet_rescale_ts(P, From, Muxer->streams[Index]->time_base);
            return av_interleaved_write_frame(Muxer, P) >= 0;
        };
        while (Made && av_read_frame(In, Packet) >= 0) {
            const AVStream *Stream = In->streams[Packet->stream_index];
            End = std::max(End, av_rescale_q(Packet->pts + Packet->duration, Stream->time_base, Ms));
            if (Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                AudioIndex = Packet->stream_index;
            } else {
                av_packet_unref(Video);
                av_packet_ref(Video, Packet);
            }
            Made = Write(Packet, Packet->stream_index, Stream->time_base);
            av_packet_unref(Packet);
        }
        Made = Made && AudioIndex >= 0 && Video->size > 0;
        // The sound's packets are stamped 24 ms apart, the video's 40 ms (25 frames a second).
        constexpr int AudioSize = 64 << 10;
        const int VideoIndex = 1 - AudioIndex;
        std::int64_t AudioAt = End;
        std::int64_t VideoAt = End;
        for (qsizetype Written = 0; Made && Written < Bytes;) {
            if (AudioAt <= VideoAt) {
                Made = av_new_packet(Packet, AudioSize) >= 0;
                if (Made) {
                    std::fill_n(Packet->data, AudioSize, 0);
                    Packet->pts = Packet->dts = AudioAt;
                    Packet->duration = 24;
                    Packet->flags = AV_PKT_FLAG_KEY;
                    Made = Write(Packet, AudioIndex, Ms);
                }
                Written += AudioSize;
                AudioAt += 24;
            } else {
                Made = av_packet_ref(Packet, Video) >= 0;
                if (Made) {
                    Packet->pts = Packet->dts = VideoAt;
                    Packet->duration = 40;
                    Made = Write(Packet, VideoIndex, Ms);
                }
                VideoAt += 40;
            }
            av_packet_unref(Packet);
        }
        Made = Made && av_write_trailer(Muxer) >= 0;
    }
    if (Muxer)
        avio_closep(&Muxer->pb);
    avformat_free_context(Muxer);
    avformat_close_input(&In);
    av_packet_free(&Packet);
    av_packet_free(&Video);
    QFile::remove(Part);
    return Made;
}

// An ID3v2.4 tag of Count user text frames, each under a description of its own.
QByteArray TagOfUserTexts(int Count)
{
    auto SyncSafe = [](std::uint32_t V) {
        QByteArray B(4, 0);
        for (int I = 0; I < 4; ++I)
            B[3 - I] = static_cast<char>((V >> (7 * I)) & 0x7F);
        return B;
    };
    QByteArray Frames;
    for (int I = 0; I < Count; ++I) {
        const QByteArray Body = "\x03" + QByteArray("note ") + QByteArray::number(I) + '\0' + "text";
        Frames += "TXXX" + SyncSafe(static_cast<std::uint32_t>(Body.size())) + QByteArray(2, '\0') + Body;
    }
    return "ID3" + QByteArray("\x04\0\0", 3) + SyncSafe(static_cast<std::uint32_t>(Frames.size())) + Frames;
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
        // Its index is written last, so the demuxer seeks to the end of the source and back.
        {"video-audio.mp4", [](const QString &Out) {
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
        // 2 s in frames of 4,608 samples, decoded without resampling.
        {"tone.flac", [](const QString &Out) { return Ffmpeg(Stereo(44100, 2) + QStringList{"-c:a", "flac", Out}); }},
        // Each 32,768-sample frame resamples to 180,634 output frames.
        {"long-frames-8k.flac", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=20", "-c:a", "flac",
                            "-frame_size", "32768", Out});
         }},
        // Large files that hold no sound at all.
        {"zeros-48mb.bin", [](const QString &Out) { return WriteFile(Out, QByteArray(LargeSize, '\0')); }},
        {"random-48mb.bin", [](const QString &Out) {
             QByteArray Bytes(LargeSize, '\0');
             QRandomGenerator(48).fillRange(reinterpret_cast<quint32 *>(Bytes.data()), Bytes.size() / 4);
             return WriteFile(Out, Bytes);
         }},
        {"text-48mb.bin", [](const QString &Out) {
             const QByteArray Line = "Remember to buy milk, and wind the kitchen clock on Sunday.\n";
             return WriteFile(Out, Line.repeated(LargeSize / Line.size()));
         }},
        // Real sources with much ahead of their sound.
        {"cover-8mb.mp3", [](const QString &Out) { return CoveredMp3(Out, 1700); }},
        {"cover-32mb.mp3", [](const QString &Out) { return CoveredMp3(Out, 3300); }},
        // 10 s of uncompressed video (29 MB, more than the converter reads without a frame)
        // are interleaved ahead of the first audio packet.
        {"late-audio.mkv", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12", "-itsoffset", "10",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:v",
                            "rawvideo", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", Out});
         }},
        // 5 s of sound, a pause of 150 s, 5 s more, under a video of 150,000 frames of a few
        // bytes each. Each frame costs the transport stream a packet of 188 bytes, so more than
        // the converter's bound of the stream's own overhead lies within the pause.
        {"paused-sound.ts", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=16x16:r=1000:d=160", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=10", "-af",
                            "asetpts='if(gte(T,5),PTS+150/TB,PTS)'", "-c:v", "mpeg4", "-g", "1000000", "-c:a",
                            "mp2", "-ac", "2", Out});
         }},
        // tone.wav with a 32 MB comment in a LIST INFO chunk between its format and its data.
        {"metadata-32mb.wav", [](const QString &Out) {
             const QByteArray Tone = ReadAll(Fixture("tone.wav"));
             const QByteArray Comment = QByteArray("A long comment. ").repeated(2 << 20);
             const QByteArray Body = "WAVE" + RiffChunk("fmt ", Tone.mid(20, 16)) +
                                     RiffChunk("LIST", "INFO" + RiffChunk("ICMT", Comment)) +
                                     RiffChunk("data", WavData(Tone));
             return Tone.mid(12, 8) == QByteArray("fmt \x10\0\0\0", 8) && WriteFile(Out, RiffChunk("RIFF", Body));
         }},
        // A 2 s MP3 followed by 48 MB of zeros.
        {"sound-then-zeros.mp3", [](const QString &Out) {
             return WriteFile(Out, ReadAll(Fixture("mono48.mp3")) + QByteArray(LargeSize, '\0'));
         }},
        // A 2 s ADTS stream followed by 48 MB of frames that hold no sound.
        {"sound.aac", [](const QString &Out) {
             return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2",
                            "-c:a", "aac", "-f", "adts", Out});
         }},
        {"sound-then-empty-frames.aac", [](const QString &Out) {
             return WriteFile(Out, ReadAll(Fixture("sound.aac")) + EmptyAdtsFrames(LargeSize));
         }},
        {"zeroed-sound-under-video.mkv", [](const QString &Out) { return ZeroedSoundUnderVideo(Out, 32 << 20); }},
        {"zeroed-sound-under-video-96mb.mkv",
         [](const QString &Out) { return ZeroedSoundUnderVideo(Out, 96 << 20); }},
        // 5 s of Vorbis with a comment of 100 MB, which FFmpeg copies several times once read.
        {"comment-100mb.ogg", [](const QString &Out) {
             const QString Meta = Out + ".txt";
             const bool Made =
                 WriteFile(Meta, ";FFMETADATA1\ncomment=" + QByteArray(100 << 20, 'a') + "\n") &&
                 Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=5", "-i", Meta, "-map",
                         "0", "-map_metadata", "1", "-c:a", "libvorbis", Out});
             QFile::remove(Meta);
             return Made;
         }},
        // A 2 s MP3 behind 40,000 tags of its own name each.
        {"tags-40k.mp3",
         [](const QString &Out) { return WriteFile(Out, TagOfUserTexts(40000) + ReadAll(Fixture("mono48.mp3"))); }},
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
