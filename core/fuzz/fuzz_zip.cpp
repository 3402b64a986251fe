// Fuzz target: one entry of a ZIP archive held in memory. The first byte gives the length of the
// entry name that follows it; the rest is the archive. Every failure must be an engine error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/zip.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t const name_length = data[0] < size - 1 ? data[0] : size - 1;
    char const* const text = reinterpret_cast<char const*>(data) + 1;
    std::string const name(text, name_length);
    tov::buffer const archive(std::string_view(text + name_length, size - 1 - name_length));
    try {
        tov::detail::unzip(archive, name);
    } catch (tov::error const&) {
    }
    return 0;
}
