#include "Defines.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace peltaro {

void MaskFloatingPointExceptions()
{
    // invalid operation, division by zero, overflow, underflow, inexact result
    fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    // The denormal-operand exception lies outside FE_ALL_EXCEPT: mask all six in both
    // the SSE and the x87 unit.
    constexpr unsigned SseMasks = 0x1F80;  // IM DM ZM OM UM PM
    _mm_setcsr(_mm_getcsr() | SseMasks);
    unsigned short X87Control = 0;
    asm volatile("fnstcw %0" : "=m"(X87Control));
    X87Control |= 0x3F;
    asm volatile("fldcw %0" : : "m"(X87Control));
#endif
}

} // namespace peltaro

namespace {

struct TFloatingPointStartUp {
    TFloatingPointStartUp() { peltaro::MaskFloatingPointExceptions(); }
};
const TFloatingPointStartUp StartUp;

} // namespace

const char PeltaroFloatingPointStartUp = 1;
