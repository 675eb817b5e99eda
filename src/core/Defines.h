#pragma once
// The floating-point mode of the whole run: every floating-point exception of the
// processor is masked before main() starts, so a fault in our own arithmetic or in a
// library's (drawing, XML) gives an infinity or a NaN instead of a trap.
//
// The program need not include this header. The start-up code lives in Defines.cpp, and
// every program linking peltaro_core is made to keep it (see src/core/CMakeLists.txt),
// although no code refers to it.

// Defined by the start-up code; the linker is told to keep it, and with it the code.
extern "C" const char PeltaroFloatingPointStartUp;

namespace peltaro {
// What the start-up does; a test calls it again after unmasking, to see it work.
void MaskFloatingPointExceptions();
} // namespace peltaro
