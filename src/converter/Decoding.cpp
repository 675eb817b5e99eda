// Opening the source, choosing and decoding its best audio stream, converting each
// frame to 44,100 Hz stereo s16 and appending it to the target file.

#include "ConverterRules.h"
#include "ConverterState.h"
#include "WavFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace drumelin {

namespace {

bool IsOutputForm(int Format, int Rate, const AVChannelLayout &Layout)
{
    // The channel layout plays no part: any two channels are taken as left and right.
    return Layout.nb_channels == peltaro::WAV_CHANNELS && Format == AV_SAMPLE_FMT_S16 &&
           Rate == static_cast<int>(peltaro::WAV_SAMPLE_RATE);
}

bool IsCurrentForm(const ConverterState &S, const AVFrame *Frame)
{
    if (IsOutputForm(Frame->format, Frame->sample_rate, Frame->ch_layout))
        return !S.resampler && S.input_format >= 0;
    return Frame->format == S.input_format && Frame->sample_rate == S.input_rate &&
           av_channel_layout_compare(&Frame->ch_layout, &S.input_layout) == 0;
}

std::int64_t BytesRead(const ConverterState &S)
{
    return S.source ? S.source->bytes_read : 0;
}

// FFmpeg asks before each read of the source, and between the packets of its stream
// probe, whether to give up; a read given up ends the input as a read error does. The
// heap is looked at between reads, the header's too: whatever holds the memory came in
// through reads, or will be refused by the kernel's limit.
int GivesUpReading(void *Opaque)
{
    auto &S = *static_cast<ConverterState *>(Opaque);
    const std::int64_t Read = BytesRead(S);
    if (HeapPassedItsLimit(S, Read))
        return 1;
    return S.read_at_last_output >= 0 && Read - S.read_at_last_output > READ_WITHOUT_FRAME_LIMIT;
}

void ReceiveFrames(ConverterState &S)
{
    // Any result but a frame (more input needed, the end, or a decode error) ends this
    // packet: an error drops the rest of it, and the next packet decodes as usual.
    while (avcodec_receive_frame(S.codec_context, S.frame) == 0) {
        S.read_at_last_output = BytesRead(S);
        WriteSamples(S, S.frame);
        av_frame_unref(S.frame);
    }
}

void AppendToOutput(ConverterState &S, const std::uint8_t *Chunk, std::size_t Bytes)
{
    while (Bytes > 0) {
        const ssize_t Written = ::write(S.output_file, Chunk, Bytes);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return;  // not reported: the header will state what really got written
        // Stored whole, for the ending at the time limit, which may stop this thread anywhere.
        std::atomic_ref<std::uint32_t>(S.data_bytes).store(S.data_bytes + static_cast<std::uint32_t>(Written),
                                                           std::memory_order_relaxed);
        Chunk += Written;
        Bytes -= static_cast<std::size_t>(Written);
    }
}

void WriteChunk(ConverterState &S, const std::uint8_t *Chunk, std::size_t Bytes)
{
    // Silence is judged a whole chunk at a time, only until the sound has begun.
    if (!audio_started) {
        if (Bytes == 0 || IsQuietChunk(Chunk, Bytes))
            return;
        audio_started = true;
    }

    AppendToOutput(S, Chunk, Bytes);

    if (ProgressDue(GetTickCount(), last_progress_tick)) {
        last_progress_tick = GetTickCount();
        PostMessageW(parent_window, WM_CONVERTER_PROGRESS, S.data_bytes, 0);
    }
}

// Converts Count sample frames of Input and writes the result; with Input NULL, writes
// what the resampler still holds instead. A call delivers at most the buffer's 65,536
// frames and keeps the rest of its input, so calls without new input follow until all
// is out: a frame that resamples to more loses nothing. Each call's output is a chunk.
void ConvertAndWrite(ConverterState &S, const std::uint8_t *const *Input, int Count)
{
    int Converted = swr_convert(S.resampler, &S.sample_buffer, SAMPLE_BUFFER_FRAMES,
                                const_cast<const std::uint8_t **>(Input), Count);
    while (Converted > 0) {
        WriteChunk(S, S.sample_buffer, static_cast<std::size_t>(Converted) * peltaro::WAV_BLOCK_ALIGN);
        if (!Input || Converted < static_cast<int>(SAMPLE_BUFFER_FRAMES))
            return;
        Converted = swr_convert(S.resampler, &S.sample_buffer, SAMPLE_BUFFER_FRAMES,
                                const_cast<const std::uint8_t **>(Input), 0);
    }
}

// Sets up the conversion from one source form: nothing when the form is the output
// form already, else a resampler. The state keeps the form it was set up for, or none
// when the form is refused or the resampler cannot be made.
int SetupConversion(ConverterState &S, int Format, int Rate, const AVChannelLayout &Layout)
{
    swr_free(&S.resampler);
    av_channel_layout_uninit(&S.input_layout);
    S.input_format = -1;
    S.input_rate = 0;
    if (!IsConvertibleForm(Rate, Layout.nb_channels) || Format < 0 ||
        av_channel_layout_copy(&S.input_layout, &Layout) < 0)
        return -1;
    if (IsOutputForm(Format, Rate, Layout)) {
        S.input_format = Format;
        S.input_rate = Rate;
        return 0;
    }

    AVChannelLayout InputLayout{};
    if (Layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&InputLayout, Layout.nb_channels);
    else if (av_channel_layout_copy(&InputLayout, &Layout) < 0)
        return -1;
    AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int Made = swr_alloc_set_opts2(&S.resampler, &Stereo, AV_SAMPLE_FMT_S16, peltaro::WAV_SAMPLE_RATE,
                                         &InputLayout, static_cast<AVSampleFormat>(Format), Rate, 0, nullptr);
    av_channel_layout_uninit(&InputLayout);
    if (Made < 0 || swr_init(S.resampler) < 0) {
        swr_free(&S.resampler);
        return -1;
    }
    // One buffer for the whole run, whatever forms follow.
    if (!S.sample_buffer)
        S.sample_buffer = static_cast<std::uint8_t *>(av_malloc(SAMPLE_BUFFER_SIZE));
    if (!S.sample_buffer) {
        swr_free(&S.resampler);
        return -1;
    }
    S.input_format = Format;
    S.input_rate = Rate;
    return 0;
}

} // namespace

int OpenInput(ConverterState &S, const char *Path)
{
    if (!*Path)
        return -1;
    // The check must be in place before the source is opened: the source keeps a copy.
    S.format_context = avformat_alloc_context();
    if (!S.format_context)
        return -1;
    S.format_context->interrupt_callback = {GivesUpReading, &S};

    // The source is opened here, with the local-file protocol only; the file: prefix makes
    // a name such as "http://..." or "pipe:0" a file name like any other.
    const std::string Url = std::string("file:") + Path;
    AVDictionary *Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    const int SourceOpened =
        avio_open2(&S.source, Url.c_str(), AVIO_FLAG_READ, &S.format_context->interrupt_callback, &Options);
    av_dict_free(&Options);
    if (SourceOpened < 0)
        return -1;
    S.format_context->pb = S.source;

    // The demuxer gets no protocol at all, so the source cannot open another file: a
    // playlist (HLS, DASH), a concatenation script or a file that names others would read
    // them outside the bound (a playlist naming 256 MB of zeros held 557 MB), and one
    // import converts one file. Every nested open, whether through the format's own
    // callback or a demuxer's inner one, is checked against a copy of this empty list;
    // left unset, it would be copied from the source's, which allows files.
    av_dict_set(&Options, "protocol_whitelist", "", 0);
    const int Opened = avformat_open_input(&S.format_context, Url.c_str(), nullptr, &Options);
    av_dict_free(&Options);
    if (Opened < 0)
        return -1;
    S.read_at_last_output = BytesRead(S);
    if (avformat_find_stream_info(S.format_context, nullptr) < 0)
        return -1;

    S.stream_index = av_find_best_stream(S.format_context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (S.stream_index < 0)
        return -1;
    S.stream = S.format_context->streams[S.stream_index];

    const AVCodec *Decoder = avcodec_find_decoder(S.stream->codecpar->codec_id);
    if (!Decoder) {
        S.stream = nullptr;
        return -1;
    }
    AVCodecContext *Context = avcodec_alloc_context3(Decoder);
    if (!Context || avcodec_parameters_to_context(Context, S.stream->codecpar) < 0) {
        avcodec_free_context(&Context);
        S.stream = nullptr;
        return -1;
    }
    Context->pkt_timebase = S.stream->time_base;
    // Frame threads decode in the same order and to the same samples as one thread. The
    // stream probe has decoded the first frames, so their form is known.
    const AVCodecParameters *Parameters = S.stream->codecpar;
    const bool ConvertsForm = !IsOutputForm(Parameters->format, Parameters->sample_rate, Parameters->ch_layout);
    const bool QuickFrames = Parameters->codec_id == AV_CODEC_ID_FLAC;
    Context->thread_count =
        S.decoder_threads > 0 ? S.decoder_threads : DecoderThreads(av_cpu_count(), ConvertsForm, QuickFrames);
    if (avcodec_open2(Context, Decoder, nullptr) < 0) {
        avcodec_free_context(&Context);
        S.stream = nullptr;
        return -1;
    }
    S.codec_context = Context;

    // A form that no real audio has fails here, before any costly set-up, the size
    // announcement or the target file.
    if (SetupResampler(S) < 0)
        return -1;
    S.packet = av_packet_alloc();
    S.frame = av_frame_alloc();
    if (!S.packet || !S.frame)
        return -1;

    if (const auto Announced = AnnouncedSize(S.format_context->duration))
        PostMessageW(parent_window, WM_CONVERTER_TOTAL, *Announced, 0);
    return 0;
}

int SetupResampler(ConverterState &S)
{
    const AVCodecContext *Context = S.codec_context;
    return SetupConversion(S, Context->sample_fmt, Context->sample_rate, Context->ch_layout);
}

int ReadNextPacket(ConverterState &S)
{
    const int Read = av_read_frame(S.format_context, S.packet);
    if (Read == AVERROR(EAGAIN))
        return -1;
    if (Read < 0) {
        DrainDecoder(S);
        return -1;
    }
    if (S.packet->stream_index == S.stream_index)
        DecodePacket(S);
    else
        // Another stream's packet is dropped here: the demuxer has handed on what it read,
        // so a video whose sound starts late, or pauses, is not a source that yields nothing.
        // A packet of the sound counts only once it decodes, so that junk its parser takes
        // for frames is still bounded.
        S.read_at_last_output = BytesRead(S);
    av_packet_unref(S.packet);
    return 0;
}

void DecodePacket(ConverterState &S)
{
    int Sent = avcodec_send_packet(S.codec_context, S.packet);
    if (Sent == AVERROR(EAGAIN)) {
        ReceiveFrames(S);
        Sent = avcodec_send_packet(S.codec_context, S.packet);
    }
    if (Sent < 0)
        return;
    ReceiveFrames(S);
}

void DrainDecoder(ConverterState &S)
{
    if (avcodec_send_packet(S.codec_context, nullptr) < 0)
        return;
    ReceiveFrames(S);
}

void WriteSamples(ConverterState &S, AVFrame *Frame)
{
    // A decoder may change its form mid-stream (a stream that goes from mono to stereo):
    // each frame is converted from its own form, as the ffmpeg command does, so that
    // nothing is lost and no plane is read past its end. What the old resampler still
    // holds goes out first. A frame of a form that no real audio has is skipped.
    if (!IsCurrentForm(S, Frame)) {
        if (S.resampler)
            ConvertAndWrite(S, nullptr, 0);
        if (SetupConversion(S, Frame->format, Frame->sample_rate, Frame->ch_layout) < 0)
            return;
    }

    if (S.resampler)
        ConvertAndWrite(S, Frame->extended_data, Frame->nb_samples);
    else
        WriteChunk(S, Frame->data[0], static_cast<std::size_t>(Frame->nb_samples) * peltaro::WAV_BLOCK_ALIGN);
}

} // namespace drumelin
