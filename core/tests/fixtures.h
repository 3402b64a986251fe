// Small file-format writers for the engine tests: PNG and ZIP bytes built in memory with stored
// (uncompressed) data, so each test shows exactly the bytes it feeds the decoders; large blank
// PNGs (or ZIP entries, where asked) in small files, deflated by zlib; and ZIP entry names that
// fall in one bucket of libzip's name table.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/buffer.h"

namespace fixtures {

inline std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
    crc = ~crc;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put16le(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32le(std::string& out, std::uint32_t v) {
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}
inline void put32be(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

inline tov::buffer to_buffer(std::string const& bytes) { return tov::buffer(std::string_view(bytes)); }

// --- PNG ---------------------------------------------------------------------------------------

inline void png_chunk(std::string& out, std::string_view type, std::string const& data) {
    put32be(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    put32be(out, crc32(body));
}

// A PNG of the given header fields whose one image data chunk holds `image_data` (a zlib stream)
// as it stands. `extra_chunks` go between the header and the image data (for example a palette),
// `after` past the end chunk.
inline std::string png_with_image_data(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                                       std::string const& image_data, std::string const& extra_chunks = {},
                                       std::string const& after = {}) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr += char(bit_depth);
    ihdr += char(color_type);
    ihdr += std::string(3, '\0');  // compression, filter, interlace
    png_chunk(out, "IHDR", ihdr);
    out += extra_chunks;
    png_chunk(out, "IDAT", image_data);
    png_chunk(out, "IEND", "");
    return out + after;
}

// A PNG of the given header fields whose rows (each without its filter byte) are `rows`.
inline std::string png(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                       std::vector<std::string> const& rows, std::string const& extra_chunks = {}) {
    std::string raw;
    for (auto const& row : rows) {
        raw += '\0';  // filter type none
        raw += row;
    }
    // zlib stream with one stored block (rows here are tiny).
    std::string z = "\x78\x01";
    z += '\x01';
    put16le(z, static_cast<unsigned>(raw.size()));
    put16le(z, static_cast<unsigned>(~raw.size() & 0xFFFF));
    z += raw;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32be(z, (b << 16) | a);
    return png_with_image_data(width, height, bit_depth, color_type, z, extra_chunks);
}

// The PNG with its (first) image data chunk cut into chunks of `piece` bytes.
inline std::string png_in_chunks(std::string const& png, std::size_t piece) {
    std::size_t const at = png.find("IDAT") - 4;
    std::size_t length = 0;
    for (int k = 0; k < 4; ++k)
        length = length << 8 | static_cast<unsigned char>(png[at + k]);
    std::string const data = png.substr(at + 8, length);
    std::string chunks;
    for (std::size_t i = 0; i < data.size(); i += piece)
        png_chunk(chunks, "IDAT", data.substr(i, piece));
    return png.substr(0, at) + chunks + png.substr(at + 12 + length);
}

// `size` zero bytes as a zlib stream deflated as far as zlib goes, about 1030 to 1.
inline std::string deflated_zeros(std::size_t size) {
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    std::string const zeros(1 << 16, '\0');
    std::string out;
    char chunk[1 << 14];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && size > 0) {
            std::size_t const n = std::min(size, zeros.size());
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = static_cast<uInt>(n);
            size -= n;
        }
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = deflate(&stream, size == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

// The bytes of image data behind a non-interlaced PNG of that size: each row a filter byte, then
// its samples packed into bytes.
inline std::size_t png_raw_size(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type) {
    int const channels = color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
    return std::size_t(height) * (1 + (std::size_t(width) * bit_depth * channels + 7) / 8);
}

// A PNG of zero samples, all of its image data present, in a small file: 1,000,000 x 480 1-bit
// gray pixels take 58 KB.
inline std::string blank_png(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                             std::string const& extra_chunks = {}) {
    return png_with_image_data(width, height, bit_depth, color_type,
                               deflated_zeros(png_raw_size(width, height, bit_depth, color_type)), extra_chunks);
}

// --- ZIP ---------------------------------------------------------------------------------------

// `bytes` as raw deflate data (no zlib header), compressed as far as zlib goes.
inline std::string raw_deflate(std::string const& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

struct zip_entry {
    std::string name;
    std::string data;
    std::uint16_t flags = 0;      // general-purpose bits (1: encrypted)
    std::int64_t size_delta = 0;  // added to the recorded uncompressed size
    bool corrupt_data = false;    // flip a data byte after the CRC was taken
    int header_of = -1;           // >= 0: no data of its own; the record points at that entry's header
    std::string deflated;         // if not empty: what is stored, `data` deflated (raw_deflate)
    std::string local_extra;      // the extra fields of its local header
    std::string central_extra;    // and of its directory record
};

// An archive of stored (or deflated) entries: local headers and data, central directory, end
// record.
inline std::string zip(std::vector<zip_entry> const& entries) {
    std::string out, central;
    std::vector<std::uint32_t> offsets;
    for (auto const& e : entries) {
        std::uint32_t const offset =
            e.header_of >= 0 ? offsets.at(std::size_t(e.header_of)) : static_cast<std::uint32_t>(out.size());
        offsets.push_back(offset);
        std::uint32_t const crc = crc32(e.data);
        std::uint32_t const size = static_cast<std::uint32_t>(e.data.size());
        std::uint32_t const recorded = static_cast<std::uint32_t>(size + e.size_delta);
        std::string data = e.deflated.empty() ? e.data : e.deflated;
        std::uint32_t const stored = static_cast<std::uint32_t>(data.size());
        unsigned const method = e.deflated.empty() ? 0 : 8;
        if (e.corrupt_data && !data.empty())
            data[0] = char(data[0] ^ 0x55);

        if (e.header_of < 0) {
            put32le(out, 0x04034b50);
            put16le(out, 20);
            put16le(out, e.flags);
            put16le(out, method);
            put32le(out, 0);  // time, date
            put32le(out, crc);
            put32le(out, stored);
            put32le(out, recorded);
            put16le(out, static_cast<unsigned>(e.name.size()));
            put16le(out, static_cast<unsigned>(e.local_extra.size()));
            out += e.name;
            out += e.local_extra;
            out += data;
        }

        put32le(central, 0x02014b50);
        put16le(central, 20);
        put16le(central, 20);
        put16le(central, e.flags);
        put16le(central, method);
        put32le(central, 0);
        put32le(central, crc);
        put32le(central, stored);
        put32le(central, recorded);
        put16le(central, static_cast<unsigned>(e.name.size()));
        put16le(central, static_cast<unsigned>(e.central_extra.size()));
        put16le(central, 0);  // comment
        put16le(central, 0);  // disk
        put16le(central, 0);  // internal attributes
        put32le(central, 0);  // external attributes
        put32le(central, offset);
        central += e.name;
        central += e.central_extra;
    }
    std::uint32_t const central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32le(out, 0x06054b50);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, static_cast<unsigned>(entries.size()));
    put16le(out, static_cast<unsigned>(entries.size()));
    put32le(out, static_cast<std::uint32_t>(central.size()));
    put32le(out, central_offset);
    put16le(out, 0);
    return out;
}

// --- ZIP entry names for libzip's name table ---------------------------------------------------

// The hash under which libzip files a name: djb2, from 5381, times 33 plus each byte.
inline std::uint32_t djb2(std::string_view name) {
    std::uint32_t hash = 5381;
    for (unsigned char byte : name)
        hash = hash * 33 + byte;
    return hash;
}

// The first `count` names of `blocks` two-byte blocks, `first` or `second` as the bits of the
// name's number say, the highest bit first. Blocks that add alike to the hash ("Ez" and "FY":
// 33 x 'E' + 'z' == 33 x 'F' + 'Y') make names of one hash value.
inline std::vector<std::string> block_names(std::size_t count, unsigned blocks, std::string_view first,
                                            std::string_view second) {
    std::vector<std::string> names;
    for (std::size_t number = 0; number < count; ++number) {
        std::string name;
        for (unsigned bit = blocks; bit-- > 0;)
            name += (number >> bit & 1) ? second : first;
        names.push_back(name);
    }
    return names;
}

// `count` names of distinct hash values that all leave `residue` modulo `modulus` (a power of two,
// at most 65536), so that they share a bucket of a table of `modulus` buckets: `prefix`, a number,
// "_" and three characters from '!' to '~' that bring the hash to the residue. Those three add
// 33^2 x c0 + 33 x c1 + c2 to the hash, which takes every value from 37059 to 141498.
inline std::vector<std::string> names_in_one_bucket(std::size_t count, std::uint32_t modulus, std::uint32_t residue,
                                                    std::string const& prefix = "n") {
    std::vector<std::string> names;
    std::unordered_set<std::uint32_t> values;
    for (std::size_t number = 0; names.size() < count; ++number) {
        std::string name = prefix + std::to_string(number) + "_";
        std::uint32_t const wanted = (residue - djb2(name) * 35937u) % modulus;
        std::uint32_t const low = 37059;
        std::uint32_t const added = low + (wanted - low % modulus + modulus) % modulus;
        std::uint32_t const c0 = std::min<std::uint32_t>(126, (added - 1122) / 1089);
        std::uint32_t const c1 = std::min<std::uint32_t>(126, (added - c0 * 1089 - 33) / 33);
        name += char(c0);
        name += char(c1);
        name += char(added - c0 * 1089 - c1 * 33);
        if (djb2(name) % modulus != residue)
            throw std::logic_error("names_in_one_bucket: " + name + " misses the bucket");
        if (values.insert(djb2(name)).second)
            names.push_back(name);
    }
    return names;
}

}  // namespace fixtures
