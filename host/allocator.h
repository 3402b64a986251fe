// glibc allocator settings for a game's frame loop, applied by the host at start-up.
//
// By default glibc serves blocks of 128 KiB and more with mmap and gives freed memory at the top
// of the heap back to the kernel once 128 KiB are free. The software OpenGL driver allocates and
// frees vertex and command buffers of that size every frame, so each frame mapped them again and
// paid the page faults of touching fresh pages (on the virtual machines measured, a 5,000-sprite
// frame took 46 ms instead of 19 ms). With these thresholds raised, such blocks are reused from
// the heap. The cost is memory kept after a peak: up to the trim threshold stays with the process.
//
// Settings the user gives glibc through the environment (GLIBC_TUNABLES with a "glibc.malloc."
// entry, or MALLOC_TRIM_THRESHOLD_ / MALLOC_MMAP_THRESHOLD_) are left to stand.
#pragma once

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovjs {

inline constexpr int allocatorMmapThreshold = 32 * 1024 * 1024;  // glibc's largest allowed value
inline constexpr int allocatorTrimThreshold = 64 * 1024 * 1024;

// Returns whether the settings were applied.
inline bool configureAllocator() {
#if defined(__GLIBC__)
    char const* tunables = std::getenv("GLIBC_TUNABLES");
    if ((tunables && std::strstr(tunables, "glibc.malloc.")) || std::getenv("MALLOC_TRIM_THRESHOLD_") ||
        std::getenv("MALLOC_MMAP_THRESHOLD_"))
        return false;
    bool const mmap_set = mallopt(M_MMAP_THRESHOLD, allocatorMmapThreshold) == 1;
    bool const trim_set = mallopt(M_TRIM_THRESHOLD, allocatorTrimThreshold) == 1;
    return mmap_set && trim_set;
#else
    return false;
#endif
}

}  // namespace tovjs
