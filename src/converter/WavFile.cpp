// The target file: created empty with room for the header, samples appended, the
// header written last once the count of sample bytes is final.

#include "ConverterState.h"
#include "WavFormat.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace drumelin {

int CreateOutputFile(ConverterState &S, const char *Path)
{
    if (!*Path)
        return -1;
    // An existing file of that name (an earlier failed import, a replacement's temporary
    // name) is emptied and reused.
    S.output_file = ::open(Path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (S.output_file < 0)
        return -1;
    ::lseek(S.output_file, peltaro::WAV_HEADER_SIZE, SEEK_SET);
    return 0;
}

void CloseConverter(ConverterState &S)
{
    if (S.codec_context)
        avcodec_free_context(&S.codec_context);
    if (S.format_context)
        avformat_close_input(&S.format_context);
    avio_closep(&S.source);
    if (S.output_file >= 0) {
        if (S.data_bytes != 0 && ::lseek(S.output_file, 0, SEEK_SET) == 0) {
            const peltaro::WavHeader Header = peltaro::MakeWavHeader(S.data_bytes);
            ssize_t Written;
            do
                Written = ::write(S.output_file, Header.data(), Header.size());
            while (Written < 0 && errno == EINTR);
        }
        ::close(S.output_file);
        S.output_file = -1;
    }
    if (S.resampler)
        swr_free(&S.resampler);
    if (S.sample_buffer)
        av_freep(&S.sample_buffer);
    av_channel_layout_uninit(&S.input_layout);
    av_packet_free(&S.packet);
    av_frame_free(&S.frame);
}

} // namespace drumelin
