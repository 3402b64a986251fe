// Helpers of the sound library tests: fixture files, decoded-sample measures and a capture of
// OpenAL's warnings, which it writes to standard error.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "sfx/sample.h"

namespace sfx_test {

inline std::string fixture_path(char const* name) { return std::string(SFX_FIXTURE_DIR) + "/" + name; }

inline tov::buffer read_fixture(char const* name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        std::abort();
    return tov::buffer(std::string_view(bytes));
}

// The largest magnitude of the 16-bit values of a sample, as a fraction of full scale.
inline double peak16(tov::sfx::sample const& s) {
    int peak = 0;
    auto const* values = reinterpret_cast<short const*>(s.data->data());
    for (std::size_t i = 0; i < s.data->size() / 2; ++i)
        peak = std::max(peak, std::abs(int(values[i])));
    return peak / 32768.0;
}

// Selects the null output unless a test chose another; OpenAL reads it when first used.
inline void use_null_output() { setenv("ALSOFT_DRIVERS", "null", 0); }

// Sends standard error to a temporary file while it lives; `text()` returns what was written.
class stderr_capture {
public:
    stderr_capture() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~stderr_capture() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out += char(c);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// OpenAL's warnings that show a fault of ours: an error raised by a call, or names still alive
// when their context or device was taken down.
inline bool has_openal_fault(std::string const& log) {
    for (char const* mark : {"alSetError", "Deleted", "Releasing", "leak"})
        if (log.find(mark) != std::string::npos)
            return true;
    return false;
}

// --- Ogg Opus streams made byte by byte ---------------------------------------------------------

// One Ogg page holding whole packets (each under 255 bytes, at most 255 of them).
inline void ogg_page(std::string& out, std::vector<std::string> const& packets, unsigned long long granule,
                     unsigned sequence, unsigned char flags) {
    auto le = [](std::string& s, unsigned long long v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    std::string page = "OggS";
    page += '\0';
    page += char(flags);
    le(page, granule, 8);
    le(page, 0x5EED, 4);  // stream serial number
    le(page, sequence, 4);
    le(page, 0, 4);  // the checksum, filled in below
    page += char(packets.size());
    for (auto const& packet : packets)
        page += char(packet.size());
    for (auto const& packet : packets)
        page += packet;
    std::uint32_t crc = 0;  // Ogg's CRC-32: polynomial 0x04C11DB7, most significant bit first
    for (unsigned char byte : page) {
        crc ^= std::uint32_t(byte) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc << 1) ^ (0x04C11DB7u & (0u - (crc >> 31)));
    }
    for (int i = 0; i < 4; ++i)
        page[22 + i] = char((crc >> (8 * i)) & 0xFF);
    out += page;
}

// A mono stream whose audio packets are two bytes each, 120 ms of silence apiece (six empty 20 ms
// frames), 255 to a page; `claimed_end` replaces the last page's granule position (the stream's
// length in 48 kHz samples) when it is not 0.
inline tov::buffer silent_opus(std::size_t packet_count, unsigned long long claimed_end = 0) {
    std::string out;
    std::string head = "OpusHead";
    head += std::string("\x01\x01\x00\x00\x80\xBB\x00\x00\x00\x00\x00", 11);  // v1, mono, 48 kHz
    ogg_page(out, {head}, 0, 0, 0x02);
    std::string tags = "OpusTags";
    tags += std::string("\x04\x00\x00\x00test\x00\x00\x00\x00", 12);
    ogg_page(out, {tags}, 0, 1, 0);
    unsigned sequence = 2;
    unsigned long long granule = 0;
    for (std::size_t done = 0; done < packet_count;) {
        std::size_t const n = std::min<std::size_t>(255, packet_count - done);
        done += n;
        granule += n * 5760;
        bool const last = done == packet_count;
        ogg_page(out, std::vector<std::string>(n, std::string("\xFB\x06", 2)),
                 last && claimed_end ? claimed_end : granule, sequence++, last ? 0x04 : 0);
    }
    return tov::buffer(std::string_view(out));
}

}  // namespace sfx_test
