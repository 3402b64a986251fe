// Fuzz target: Ogg Opus decoding of arbitrary bytes. Every failure must be an engine error; a
// decoded sample must be 16-bit at 48 kHz, mono or stereo, whole frames, within the length limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sfx/ogg_opus.h"
#include "tests/support/fuzz_heap_limit.h"

// opusfile 0.12 loses the first link's comment tags (some 100 bytes) when opening a seekable stream
// fails in certain ways (OP_EBADTIMESTAMP after a good header; seed "opusfile_tags_leak"): its own
// allocations, out of reach of the caller. Leaks allocated inside the library are therefore not
// reported (the decoder frees its OggOpusFile on every path through a unique_ptr); any other is.
extern "C" char const* __lsan_default_suppressions() { return "leak:libopusfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    tov::buffer const encoded(std::string_view(reinterpret_cast<char const*>(data), size));
    try {
        tov::sfx::sample const decoded = tov::sfx::load_ogg_opus(encoded);
        if ((decoded.channels != 1 && decoded.channels != 2) || decoded.sampling_rate != 48000 ||
            decoded.bits_per_sample != 16)
            __builtin_trap();
        std::size_t const frame_bytes = decoded.channels * 2;
        if (decoded.data->size() % frame_bytes != 0 ||
            decoded.data->size() / frame_bytes > tov::sfx::max_ogg_opus_frames)
            __builtin_trap();
    } catch (tov::error const&) {
    }
    return 0;
}
