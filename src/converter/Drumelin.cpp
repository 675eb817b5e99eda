// drumelin: converts the best audio stream of one audio or video file into the
// system's WAV form and reports to the import dialog that started it.
//
//   drumelin <window handle> <source path> <target path>

#include "ConverterRules.h"
#include "ConverterState.h"

extern "C" {
#include <libavutil/log.h>
}

namespace drumelin {

namespace {

int Run(int Argc, char **Argv)
{
    // The paths are bytes handed on as they are, so no locale is set up.
    if (Argc != 4)
        return -1;
    parent_window = ReadWindowHandle(Argv[1]);
    StorePath(input_path, sizeof(input_path), Argv[2]);
    StorePath(output_path, sizeof(output_path), Argv[3]);

    // The converter has no user interface and writes no log.
    av_log_set_level(AV_LOG_QUIET);
    state.heap_limit = HeapLimitFor(LimitProcessMemory());
    LimitProcessTime(parent_window);

    UINT Outcome = WM_CONVERTER_FAILED;
    if (OpenInput(state, input_path) == 0 && CreateOutputFile(state, output_path) == 0) {
        for (;;) {
            if (ReadNextPacket(state) != 0) {
                Outcome = state.data_bytes != 0 ? WM_CONVERTER_DONE : WM_CONVERTER_FAILED;
                break;
            }
            if (state.data_bytes > OUTPUT_LIMIT) {
                Outcome = WM_CONVERTER_DONE;
                break;
            }
        }
    }
    // The file is finished and closed before the dialog hears the outcome.
    KeepTheTimeLimitAway();
    CloseConverter(state);
    PostMessageW(parent_window, Outcome, 0, 0);
    return 0;
}

} // namespace

} // namespace drumelin

int main(int argc, char **argv)
{
    return drumelin::Run(argc, argv);
}
