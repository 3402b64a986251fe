// Fuzz targets: the heap that one input may take. libFuzzer's -malloc_limit_mb stops a run at one
// allocation above its limit, but a loader can reach gigabytes through many smaller ones (an image
// a row at a time). A target holds an input_heap_limit while it runs an input: the bytes that the
// input's allocations keep live are counted through the sanitizer allocator's hooks, and passing
// the limit (TOVRA_FUZZ_HEAP_LIMIT_MB, 512 when unset; tools/fuzz.sh gives libFuzzer's malloc
// limit the same value) stops the run with a trap, whose input libFuzzer keeps as a crash. A fuzz
// build only (clang's sanitizer runtime).
#pragma once

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

class input_heap_limit {
public:
    input_heap_limit() noexcept {
        limit_ = limit_bytes();
        start_.store(live_.load());
        active_.store(true);
    }
    ~input_heap_limit() { active_.store(false); }
    input_heap_limit(input_heap_limit const&) = delete;
    input_heap_limit& operator=(input_heap_limit const&) = delete;

private:
    static std::int64_t limit_bytes() noexcept {
        char const* text = std::getenv("TOVRA_FUZZ_HEAP_LIMIT_MB");
        long long const mb = text ? std::atoll(text) : 512;
        return mb > 0 ? mb << 20 : INT64_MAX;
    }

    static void on_malloc(const volatile void*, std::size_t size) noexcept {
        std::int64_t const now = live_.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        // One allocation of the limit or more is libFuzzer's to report (-malloc_limit_mb: an
        // out-of-memory finding); should the run go on, the next allocation is caught here.
        if (!active_.load() || now - start_.load() <= limit_ || static_cast<std::int64_t>(size) >= limit_)
            return;
        active_.store(false);
        char text[200];
        int const length = std::snprintf(text, sizeof text,
                                         "==%d== ERROR: the input's allocations hold %lld bytes, more than the "
                                         "limit of %lld (at malloc(%zu))\n",
                                         int(getpid()), static_cast<long long>(now - start_.load()),
                                         static_cast<long long>(limit_), size);
        if (length > 0 && write(2, text, static_cast<std::size_t>(length)) < 0)
            std::abort();
        __sanitizer_print_stack_trace();
        __builtin_trap();
    }

    static void on_free(const volatile void* block) noexcept {
        live_.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<void const*>(block))));
    }

    // Installed before main, so that every allocation is counted.
    static int install() noexcept { return __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }

    static inline std::atomic<std::int64_t> live_{0};
    static inline std::atomic<std::int64_t> start_{0};
    static inline std::atomic<bool> active_{false};
    static inline std::int64_t limit_ = INT64_MAX;
    static inline int const installed_ = install();
};

}  // namespace fuzz
