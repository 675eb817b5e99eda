// How much memory the converter holds, and the kernel's limit on it.

#include "ConverterState.h"

#include <algorithm>
#include <cstddef>

#include <malloc.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime offers this; GCC installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace drumelin {

std::int64_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own allocator serves every allocation; what it holds back to catch
    // late uses of freed memory does not count.
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    // The chunks in use in every arena, and the large blocks mapped apart.
    const struct mallinfo2 Info = mallinfo2();
    return static_cast<std::int64_t>(Info.uordblks + Info.hblkhd);
#endif
}

std::int64_t LimitProcessMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return -1;
#else
    // Only ever lowered: a lower limit set by whoever started the converter stays.
    rlimit Limit{};
    if (getrlimit(RLIMIT_DATA, &Limit) != 0)
        return -1;
    if (Limit.rlim_cur == RLIM_INFINITY || Limit.rlim_cur > static_cast<rlim_t>(DATA_LIMIT)) {
        Limit.rlim_cur = static_cast<rlim_t>(DATA_LIMIT);
        if (setrlimit(RLIMIT_DATA, &Limit) != 0 && getrlimit(RLIMIT_DATA, &Limit) != 0)
            return -1;
    }
    return Limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<std::int64_t>(Limit.rlim_cur);
#endif
}

std::int64_t HeapLimitFor(std::int64_t DataLimit)
{
    return DataLimit < 0 ? HEAP_LIMIT : std::min(HEAP_LIMIT, DataLimit - HEAP_HEADROOM);
}

bool HeapPassedItsLimit(ConverterState &S, std::int64_t BytesRead)
{
    if (BytesRead < S.next_heap_look)
        return false;
    const std::int64_t Heap = HeapInUse();
    if (Heap > S.heap_limit)
        return true;
    S.next_heap_look = BytesRead + std::max(HEAP_LOOK_MIN_BYTES, (S.heap_limit - Heap) / 4);
    return false;
}

} // namespace drumelin
