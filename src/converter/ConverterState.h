#pragma once
// What every step of drumelin shares: the constants, the globals of the one run
// and the one state record. One process performs one conversion, so all of it is
// process-wide, starts zeroed and is never reset.

#include "ConverterMessages.h"

#include <climits>
#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
struct AVFormatContext;
struct AVIOContext;
struct AVStream;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
}

namespace drumelin {

using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;

using peltaro::WM_CONVERTER_DONE;
using peltaro::WM_CONVERTER_FAILED;
using peltaro::WM_CONVERTER_PROGRESS;
using peltaro::WM_CONVERTER_TOTAL;

// 300 seconds of 44,100 Hz stereo s16: the cap of one conversion and the most ever announced.
constexpr std::uint32_t OUTPUT_LIMIT = 52920000;
constexpr std::uint32_t PROGRESS_INTERVAL_MS = 500;
// Each path buffer, terminator included; a longer path is not stored.
constexpr std::size_t MAX_PATH = PATH_MAX;
// The resampler's output: 65,536 sample frames, the most one conversion call may deliver.
constexpr std::size_t SAMPLE_BUFFER_SIZE = 0x40000;
constexpr std::uint32_t SAMPLE_BUFFER_FRAMES = SAMPLE_BUFFER_SIZE / 4;
// A leading chunk whose every value lies within -32..32 is dropped as silence.
constexpr int SILENCE_THRESHOLD = 32;
// The source forms that real audio has; a header may claim any other. The highest rate
// in use is DSD512's, which FFmpeg decodes at an eighth of its 22.5792 MHz; up to there
// the resampler's filter, which grows with the ratio to 44,100 Hz, stays within a few
// megabytes. Below 1 kHz nothing audible is left, while one frame would grow to minutes
// or hours of output; the lowest rates in use (FLV's 5,512 Hz, 4 kHz ADPCM) lie well above.
constexpr int MIN_SOURCE_RATE = 1000;
constexpr int MAX_SOURCE_RATE = 2822400;
// No channel holds no sound; the resampler converts at most 64.
constexpr int MAX_SOURCE_CHANNELS = 64;
// The most of the source read, after its header, since anything last came out of the
// demuxer (a packet of another stream, or a decoded frame of the sound): a read past it ends
// the input. A demuxer that finds no frame in what it reads may keep all of it: FFmpeg's
// parsers of raw MPEG audio, AC-3 and DTS gather bytes until a frame ends, and its stream
// probe counts only the packets they hand on, so a large file of zeros or text named ".mp3"
// would be read whole and held twice over. With this bound such a file holds about twice
// this much at most. What comes out is not held, so the count starts again with each such
// packet or frame, however little it carries: a container's own overhead (a transport
// stream spends a 188-byte packet on each small video frame) never adds up across a long
// pause in the sound, a video may run ahead of its sound by any length, and a cover picture
// or metadata in the header does not count.
//
// Known and accepted: the bound does not tell a large block in the middle of the sound
// from the end of the sound. A 32 MB tag between two joined MP3s, or a chained Ogg whose
// second header holds a 32 MB picture, ends the sound there, reported as done with what
// came before. Nor does the bound see junk inside the sound's own stream while another
// stream's packets keep coming (a transport stream whose sound packets were overwritten
// with zeros under a running video): the sound's parser then holds that junk until the
// memory ceiling below ends the reading.
constexpr std::int64_t READ_WITHOUT_FRAME_LIMIT = 24 << 20;

// The most memory the converter's process holds, whatever the source: 256 MB resident.
// The bound above cannot see every way a source takes memory (junk that the sound's parser
// holds while another stream's packets keep coming, a comment of hundreds of megabytes in
// the header, copied several times once read), so memory is watched itself, in two ways:
// - The kernel refuses the process more private writable memory (heap, thread stacks)
//   than DATA_LIMIT, so an allocation past it fails, even one made between two reads,
//   such as the copies of a large comment. The rest of the ceiling is for the pages of
//   the libraries' code, which are resident but not private writable memory. A lower
//   limit set by whoever started the converter is kept.
// - So that the reading ends before an allocation is refused, the heap in use is looked
//   at between reads of the source, the header's included; past the data limit in effect
//   less HEAP_HEADROOM, every read is given up as a read past the bound above is. The
//   headroom is for what grows between two looks and for the memory that is not heap.
//   Looking costs more the more fragmented the heap is (glibc walks every free chunk:
//   2 ms after a 20-hour audiobook's index), so the heap is looked at again only once a
//   quarter of the room left below its limit, and at least HEAP_LOOK_MIN_BYTES, has been
//   read: far from the limit, a look every few tens of megabytes. Whatever grows faster
//   than the source is read meets the kernel's limit.
// A 20-hour audiobook, whose demuxer indexes 3.1 million packets, reserves more than
// DATA_LIMIT for that index for a moment (it touches no more than 190 MB): the demuxer
// keeps the 2.8 million entries it could add, nearly 18 hours, and the 300 seconds
// converted come out as they would without the limit.
constexpr std::int64_t MEMORY_CEILING = std::int64_t{256} << 20;
constexpr std::int64_t DATA_LIMIT = MEMORY_CEILING - (std::int64_t{32} << 20);
constexpr std::int64_t HEAP_HEADROOM = std::int64_t{64} << 20;
constexpr std::int64_t HEAP_LIMIT = DATA_LIMIT - HEAP_HEADROOM;
constexpr std::int64_t HEAP_LOOK_MIN_BYTES = std::int64_t{1} << 20;
// The most processor time, in seconds, that one conversion may take, all its threads
// together. Some sources keep the converter busy for minutes without reading much or
// holding much: tens of thousands of tags in a header, which FFmpeg files one by one in a
// list it searches each time, so that the time grows as the square of their number. The
// kernel signals the process at this limit (a lower one set by whoever started the
// converter is kept), and the conversion ends there, wherever it is, as at the memory
// ceiling: done with the sound written so far, or failed when none was.
constexpr int CPU_TIME_LIMIT = 8;
// Frame threads of a decoder that offers them (ALAC, WavPack), when they pay
// (DecoderThreads): they decode while the converter's thread converts what came before.
// More gained nothing measurable, and each holds a stack of its own within DATA_LIMIT.
constexpr int MAX_DECODER_THREADS = 2;

struct ConverterState {
    AVFormatContext *format_context = nullptr;
    AVIOContext *source = nullptr;            // opened by the converter, not the demuxer, and closed after it
    AVStream *stream = nullptr;
    AVCodecContext *codec_context = nullptr;  // set only once the decoder is open
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;                 // reused for every decoded frame
    std::int32_t stream_index = 0;
    SwrContext *resampler = nullptr;          // none when the decoder delivers the output form already
    std::uint8_t *sample_buffer = nullptr;    // allocated with the first resampler, kept to the end
    // The form the frames are converted from; set up again whenever a frame comes in another.
    int input_format = -1;
    int input_rate = 0;
    AVChannelLayout input_layout{};
    int output_file = -1;
    std::uint32_t data_bytes = 0;
    // The bytes of the source read when its header had been read or when the demuxer last
    // handed something on; -1 while the header is read (a cover picture or a metadata chunk
    // may be large).
    std::int64_t read_at_last_output = -1;
    // The heap in use past which every read of the source is given up, and the bytes read
    // at which the heap is looked at next.
    std::int64_t heap_limit = HEAP_LIMIT;
    std::int64_t next_heap_look = 0;
    // The decoder's threads; 0 leaves the choice to DecoderThreads.
    int decoder_threads = 0;
};

extern HWND parent_window;
extern char input_path[MAX_PATH];
extern char output_path[MAX_PATH];
extern std::uint32_t last_progress_tick;
extern bool audio_started;
extern ConverterState state;

// Steps that can fail return 0 for success and -1 for failure.
int OpenInput(ConverterState &S, const char *Path);
int SetupResampler(ConverterState &S);
// 0: go on; -1: the input has ended.
int ReadNextPacket(ConverterState &S);
void DecodePacket(ConverterState &S);
void DrainDecoder(ConverterState &S);
void WriteSamples(ConverterState &S, AVFrame *Frame);

// The bytes the process's allocations hold now.
std::int64_t HeapInUse();
// Has the kernel refuse the process more than DATA_LIMIT of private writable memory, or
// keeps the lower limit the process was started with; never raises it. Returns the limit
// in effect, or -1 for none: a build with the sanitizers, which reserve far more for
// themselves, sets none.
std::int64_t LimitProcessMemory();
// The heap limit that goes with a data limit (-1: none): HEAP_HEADROOM below it, at most HEAP_LIMIT.
std::int64_t HeapLimitFor(std::int64_t DataLimit);
// Whether the heap has passed S.heap_limit, looked at only as often as the comment on
// HEAP_HEADROOM says; BytesRead is what has been read of the source so far.
bool HeapPassedItsLimit(ConverterState &S, std::int64_t BytesRead);

// Has the kernel signal the process at CPU_TIME_LIMIT seconds of processor time, or at the
// lower limit it was started with, never later; the signal ends the conversion as
// FinishAtTheCeiling does, the final message going to Wnd. Returns the limit in effect in
// seconds, or -1 for none.
std::int64_t LimitProcessTime(HWND Wnd);
// Keeps the time limit from ending the conversion: from the start of the normal ending on.
void KeepTheTimeLimitAway();
// Ends the process where it stands: the target file is finished with the sample bytes
// counted so far (emptied when there are none), and the final message goes to the window
// given to LimitProcessTime. Calls only what is safe in a signal handler.
[[noreturn]] void FinishAtTheCeiling(ConverterState &S);

int CreateOutputFile(ConverterState &S, const char *Path);
void CloseConverter(ConverterState &S);

// Posts to a window of the main program; a handle without a window drops the message.
void PostMessageW(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);

} // namespace drumelin
