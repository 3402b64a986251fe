// libzip 1.7.3's table of entry names, from its sources: a record's name is read with its NUL
// bytes turned into spaces (zip_io_util.c); the record's first Unicode path field replaces it
// when that field is valid (zip_dirent.c); a name that libzip guesses to be CP437 is filed in its
// UTF-8 form (zip_string.c, zip_utf-8.c); the table hashes with djb2 and has a power-of-two number
// of buckets reserved from the record count (zip_hash.c, zip_open.c). A name hashed any other way
// than libzip hashes it would let names of one bucket pass as spread out.
#include "core/zip_name_table.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace tov::detail {

namespace {

// The Unicode of CP437's bytes 0x00-0x1F (the PC's graphic characters) and 0x7F-0xFF, as libzip
// maps them; bytes 0x20-0x7E are ASCII.
constexpr std::uint16_t cp437_low[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                         0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                         0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                         0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::uint16_t cp437_high[129] = {
    0x2302,  // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr std::uint32_t djb2_start = 5381;

std::uint32_t djb2(std::uint32_t hash, unsigned char byte) { return hash * 33 + byte; }

std::uint32_t hash_bytes(std::string_view bytes) {
    std::uint32_t hash = djb2_start;
    for (unsigned char byte : bytes)
        hash = djb2(hash, byte);
    return hash;
}

// The hash of the UTF-8 form of a CP437 name, as _zip_cp437_to_utf8 writes it.
std::uint32_t hash_cp437_as_utf8(std::string_view bytes) {
    std::uint32_t hash = djb2_start;
    for (unsigned char byte : bytes) {
        unsigned const code = byte < 0x20 ? cp437_low[byte] : byte < 0x7F ? byte : cp437_high[byte - 0x7F];
        if (code < 0x80) {
            hash = djb2(hash, static_cast<unsigned char>(code));
        } else if (code < 0x800) {
            hash = djb2(hash, static_cast<unsigned char>(0xC0 | code >> 6));
            hash = djb2(hash, static_cast<unsigned char>(0x80 | (code & 0x3F)));
        } else {
            hash = djb2(hash, static_cast<unsigned char>(0xE0 | code >> 12));
            hash = djb2(hash, static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F)));
            hash = djb2(hash, static_cast<unsigned char>(0x80 | (code & 0x3F)));
        }
    }
    return hash;
}

// _zip_guess_encoding: a name is CP437 unless each byte is printable ASCII (0x20-0x7F), a tab, a
// line feed or a carriage return, or starts a sequence of the form of a 2- to 4-byte UTF-8
// character that ends inside the name.
bool guessed_cp437(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char const byte = static_cast<unsigned char>(name[i]);
        if ((byte > 31 && byte < 128) || byte == '\r' || byte == '\n' || byte == '\t')
            continue;
        std::size_t const following = (byte & 0xE0) == 0xC0   ? 1
                                      : (byte & 0xF0) == 0xE0 ? 2
                                      : (byte & 0xF8) == 0xF0 ? 3
                                                              : 0;
        if (following == 0 || i + following >= name.size())
            return true;
        for (std::size_t k = 1; k <= following; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
                return true;
        i += following;
    }
    return false;
}

unsigned little_endian16(std::string_view bytes, std::size_t at) {
    auto const byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at + k])); };
    return byte(0) | byte(1) << 8;
}

// The name that the record's first Unicode path field (0x7075) gives, or an empty view. libzip
// takes the field when it is of version 1, its CRC-32 is that of the stored name, and the name it
// holds is not empty and not guessed to be CP437 (so holds no NUL byte). Fields are walked as
// libzip parses them; one running past the end makes libzip refuse the record, so no name is
// filed at all.
std::string_view unicode_path(std::string_view stored_name, std::string_view extra_fields) {
    constexpr unsigned unicode_path_id = 0x7075;
    std::size_t length = 0;
    for (std::size_t at = 0; at + 4 <= extra_fields.size(); at += 4 + length) {
        length = little_endian16(extra_fields, at + 2);
        if (length > extra_fields.size() - at - 4)
            return {};
        if (little_endian16(extra_fields, at) != unicode_path_id)
            continue;
        std::string_view const field = extra_fields.substr(at + 4, length);
        if (field.size() <= 5 || field[0] != 1)
            return {};
        std::uint32_t const crc = little_endian16(field, 1) | little_endian16(field, 3) << 16;
        auto const* const bytes = reinterpret_cast<Bytef const*>(stored_name.data());
        if (crc != crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(stored_name.size())) ||
            guessed_cp437(field.substr(5)))
            return {};
        return field.substr(5);
    }
    return {};
}

}  // namespace

std::string libzip_read_name(std::string_view stored_name) {
    std::string name(stored_name);
    std::replace(name.begin(), name.end(), '\0', ' ');
    return name;
}

std::uint32_t libzip_name_hash(std::string_view stored_name, std::string_view extra_fields) {
    std::string spaced;
    if (stored_name.find('\0') != std::string_view::npos) {
        spaced = libzip_read_name(stored_name);
        stored_name = spaced;
    }
    if (std::string_view const unicode = unicode_path(stored_name, extra_fields); !unicode.empty())
        return hash_bytes(unicode);
    return guessed_cp437(stored_name) ? hash_cp437_as_utf8(stored_name) : hash_bytes(stored_name);
}

// _zip_hash_reserve_capacity: the record count over the most fill (0.75), cut to an integer and
// rounded up to a power of two, at most 2^31. The table does not grow while the records' names are
// added, but for one or two records; 0 records: no table.
std::uint32_t libzip_bucket_count(std::uint64_t records) {
    double const needed = static_cast<double>(records) / 0.75;
    std::uint32_t count = needed > 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(needed);
    if (count > 0x80000000u)
        return 0x80000000u;
    --count;
    for (int shift = 1; shift < 32; shift *= 2)
        count |= count >> shift;
    return count + 1;
}

}  // namespace tov::detail
