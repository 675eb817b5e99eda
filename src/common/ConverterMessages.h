#pragma once
// What drumelin posts to the import dialog that started it. lParam is 0 in all four;
// wParam is 0 in the last two.

#include <cstdint>

namespace peltaro {

constexpr std::uint32_t WM_CONVERTER_TOTAL = 0x0400 + 1;     // wParam: expected sample bytes
constexpr std::uint32_t WM_CONVERTER_PROGRESS = 0x0400 + 2;  // wParam: sample bytes written so far
constexpr std::uint32_t WM_CONVERTER_DONE = 0x0400 + 3;
constexpr std::uint32_t WM_CONVERTER_FAILED = 0x0400 + 4;

} // namespace peltaro
