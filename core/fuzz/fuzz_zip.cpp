// Fuzz target: one entry of a ZIP archive held in memory, read twice from one open archive with a
// limit on its size. The first byte gives the length of the entry name that follows it; the rest
// is the archive. Every failure must be an engine error; a result never exceeds the limit, and
// the second read gives the bytes of the first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/zip.h"
#include "tests/support/fuzz_heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    if (size == 0)
        return 0;
    constexpr std::uint64_t limit = 4 << 20;
    std::size_t const name_length = data[0] < size - 1 ? data[0] : size - 1;
    char const* const text = reinterpret_cast<char const*>(data) + 1;
    std::string const name(text, name_length);
    tov::buffer const bytes(std::string_view(text + name_length, size - 1 - name_length));
    try {
        tov::detail::zip_archive archive(bytes);
        tov::buffer const first = archive.read(name, limit);
        if (first.size() > limit)
            __builtin_trap();
        tov::buffer const second = archive.read(name, limit);
        if (second.size() != first.size() || (!first.empty() && std::memcmp(first.data(), second.data(), first.size())))
            __builtin_trap();
    } catch (tov::error const&) {
    }
    return 0;
}
