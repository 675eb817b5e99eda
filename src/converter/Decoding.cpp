// Opening the source, choosing and decoding its best audio stream, converting each
// frame to 44,100 Hz stereo s16 and appending it to the target file.

#include "ConverterRules.h"
#include "ConverterState.h"
#include "WavFormat.h"

#include <cerrno>
#include <string>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace drumelin {

namespace {

bool DeliversOutputForm(const AVCodecContext *Context)
{
    // The channel layout plays no part: any two channels are taken as left and right.
    return Context->ch_layout.nb_channels == peltaro::WAV_CHANNELS && Context->sample_fmt == AV_SAMPLE_FMT_S16 &&
           Context->sample_rate == static_cast<int>(peltaro::WAV_SAMPLE_RATE);
}

void ReceiveFrames(ConverterState &S)
{
    // Any result but a frame (more input needed, the end, or a decode error) ends this
    // packet: an error drops the rest of it, and the next packet decodes as usual.
    while (avcodec_receive_frame(S.codec_context, S.frame) == 0) {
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
        S.data_bytes += static_cast<std::uint32_t>(Written);
        Chunk += Written;
        Bytes -= static_cast<std::size_t>(Written);
    }
}

} // namespace

int OpenInput(ConverterState &S, const char *Path)
{
    if (!*Path)
        return -1;
    // Only the local-file protocol may be used, for the source and for anything a
    // playlist or container inside it names; the file: prefix makes a name such as
    // "http://..." or "pipe:0" a file name like any other.
    const std::string Url = std::string("file:") + Path;
    AVDictionary *Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", "file", 0);
    const int Opened = avformat_open_input(&S.format_context, Url.c_str(), nullptr, &Options);
    av_dict_free(&Options);
    if (Opened < 0)
        return -1;
    if (avformat_find_stream_info(S.format_context, nullptr) < 0)
        return -1;

    for (unsigned I = 0; I < S.format_context->nb_streams; ++I)
        S.format_context->streams[I]->discard = AVDISCARD_ALL;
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
    if (avcodec_open2(Context, Decoder, nullptr) < 0) {
        avcodec_free_context(&Context);
        S.stream = nullptr;
        return -1;
    }
    S.stream->discard = AVDISCARD_DEFAULT;
    S.codec_context = Context;

    SetupResampler(S);
    const bool Converts = !DeliversOutputForm(Context);
    S.packet = av_packet_alloc();
    S.frame = av_frame_alloc();
    if ((Converts && (!S.resampler || !S.sample_buffer)) || !S.packet || !S.frame)
        return -1;

    if (const auto Announced = AnnouncedSize(S.format_context->duration))
        PostMessageW(parent_window, WM_CONVERTER_TOTAL, *Announced, 0);
    return 0;
}

void SetupResampler(ConverterState &S)
{
    const AVCodecContext *Context = S.codec_context;
    S.input_format = Context->sample_fmt;
    S.input_channels = Context->ch_layout.nb_channels;
    if (DeliversOutputForm(Context))
        return;

    AVChannelLayout InputLayout{};
    if (Context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&InputLayout, Context->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&InputLayout, &Context->ch_layout) < 0)
        return;
    AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&S.resampler, &Stereo, AV_SAMPLE_FMT_S16, peltaro::WAV_SAMPLE_RATE, &InputLayout,
                            Context->sample_fmt, Context->sample_rate, 0, nullptr) == 0)
        swr_init(S.resampler);  // a resampler that did not initialise fails each conversion instead
    av_channel_layout_uninit(&InputLayout);
    if (S.resampler)
        S.sample_buffer = static_cast<std::uint8_t *>(av_malloc(SAMPLE_BUFFER_SIZE));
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
    // A frame whose sample format or channel count changed since the open cannot be read
    // with the planes fixed at open without reading past its buffers: it is skipped.
    if (Frame->format != S.input_format || Frame->ch_layout.nb_channels != S.input_channels)
        return;

    const std::uint8_t *Chunk;
    std::size_t Bytes;
    if (S.resampler) {
        const int Converted = swr_convert(S.resampler, &S.sample_buffer, SAMPLE_BUFFER_FRAMES,
                                          const_cast<const std::uint8_t **>(Frame->extended_data), Frame->nb_samples);
        if (Converted < 0)
            return;
        Chunk = S.sample_buffer;
        Bytes = static_cast<std::size_t>(Converted) * peltaro::WAV_BLOCK_ALIGN;
    } else {
        Chunk = Frame->data[0];
        Bytes = static_cast<std::size_t>(Frame->nb_samples) * peltaro::WAV_BLOCK_ALIGN;
    }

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

} // namespace drumelin
