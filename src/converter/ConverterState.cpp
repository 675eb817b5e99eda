/*
 * Defines drumelin's process-wide run globals, all starting zeroed, and sends PostMessageW through
 * the message port without checking whether the post succeeded.
 */
#include "ConverterState.h"

#include "MessagePortClient.h"

namespace drumelin {

HWND parent_window = 0;
char input_path[MAX_PATH] = {};
char output_path[MAX_PATH] = {};
std::uint32_t last_progress_tick = 0;
bool audio_started = false;
ConverterState state;

void PostMessageW(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    peltaro::PostToMessagePort(Wnd, Msg, wParam, lParam);
}

} // namespace drumelin
