// ZIP entries through libzip over an in-memory source. Sizes are 64-bit throughout, and an entry
// is read in chunks until its end: an entry yielding fewer or more bytes than its recorded size,
// or failing its checksum, is an error rather than a short result.
#include "core/zip.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/zip_name_table.h"

namespace tov::detail {

namespace {

// Shortest possible archive: the 22-byte end-of-central-directory record alone. libzip opens a
// zero-length source as a new empty archive, which is not what an empty buffer is.
constexpr std::size_t min_archive_size = 22;

struct entry_closer {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

std::uint64_t little_endian(unsigned char const* bytes, int count) {
    std::uint64_t value = 0;
    for (int k = count - 1; k >= 0; --k)
        value = value << 8 | bytes[k];
    return value;
}

// libzip's consistency check reads every entry's local header and merges its extra fields into
// those of the entry's directory record, comparing each field with all those kept so far: its
// work grows with the square of their count (up to 16383 fields in the 64 KiB of a record), about
// a second an entry. And libzip takes every end record in the archive's last 64 KiB whose comment
// reaches the end of the archive for a candidate, reading and checking the whole directory once
// per candidate. Then it files every entry's name in a hash table whose buckets are lists, each
// name compared with those of its bucket: names chosen to fall in one bucket (2^15 names of 15
// blocks "Ez" or "FY" all have one hash) make opening quadratic, seconds for a few megabytes. This
// walks what it would read, as it would find it, and refuses those inputs before it runs, hashing
// the names as libzip 1.7.3 does (core/zip_name_table.h). Anything else that libzip would refuse
// is left to it.
void check_directory(buffer const& archive) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(archive.data());
    std::size_t const size = archive.size();
    constexpr std::size_t end_record = 22, zip64_locator = 20, zip64_end_record = 56;
    // libzip searches the last 64 KiB (a comment's largest size) and the fixed records.
    constexpr std::size_t searched = 0xFFFF + end_record + zip64_locator;
    std::size_t const first = size >= searched ? size - searched + zip64_locator : 0;
    std::size_t end = 0;
    bool found = false;
    for (std::size_t at = first; at + end_record <= size; ++at) {
        if (std::memcmp(bytes + at, "PK\5\6", 4) != 0 || at + end_record + little_endian(bytes + at + 20, 2) != size)
            continue;
        if (found)
            throw tov::error("ZIP archive holds more than one end of central directory record.");
        found = true;
        end = at;
    }
    if (!found)
        return;

    // The directory's place: from the ZIP64 end record when a locator comes before the end record.
    std::uint64_t offset = little_endian(bytes + end + 16, 4), length = little_endian(bytes + end + 12, 4);
    std::uint64_t directory_end = end;
    if (end >= zip64_locator && std::memcmp(bytes + end - zip64_locator, "PK\6\7", 4) == 0) {
        std::uint64_t const at = little_endian(bytes + end - zip64_locator + 8, 8);
        if (at > end - zip64_locator || end - zip64_locator - at < zip64_end_record ||
            std::memcmp(bytes + at, "PK\6\6", 4) != 0)
            return;
        length = little_endian(bytes + at + 40, 8);
        offset = little_endian(bytes + at + 48, 8);
        directory_end = at;
    }
    if (offset > directory_end || length > directory_end - offset)
        return;

    // Each record's name hash and place, in directory order, the order in which libzip files them.
    struct filed_name {
        std::uint32_t hash;
        std::uint64_t at;
    };
    std::vector<filed_name> names;
    constexpr std::size_t record = 46, local_header = 30;
    for (std::uint64_t at = offset; at < offset + length;) {
        if (directory_end - at < record || std::memcmp(bytes + at, "PK\1\2", 4) != 0)
            return;
        unsigned char const* const fields = bytes + at;
        std::size_t const name_length = little_endian(fields + 28, 2), extra_length = little_endian(fields + 30, 2),
                          comment_length = little_endian(fields + 32, 2);
        if (directory_end - at - record < name_length + extra_length + comment_length)
            return;
        std::string_view const name(reinterpret_cast<char const*>(fields + record), name_length);
        // Messages name an entry as libzip reads it, a NUL as a space, so that they do not end there.
        auto refuse = [&](char const* where, std::size_t extra) {
            throw tov::error("ZIP entry " + libzip_read_name(name) + ": its " + where + " holds " +
                             std::to_string(extra) + " bytes of extra fields, over the limit of " +
                             std::to_string(max_zip_extra_field_bytes) + ".");
        };
        if (extra_length > max_zip_extra_field_bytes)
            refuse("directory record", extra_length);

        // Its local header. libzip reads sizes and offset marked 0xFFFFFFFF from the record's first
        // ZIP64 extra field, in that order, and refuses the record when it has none.
        std::uint64_t local = little_endian(fields + 42, 4);
        bool const uncompressed_in_zip64 = little_endian(fields + 24, 4) == 0xFFFFFFFF,
                   compressed_in_zip64 = little_endian(fields + 20, 4) == 0xFFFFFFFF,
                   offset_in_zip64 = local == 0xFFFFFFFF;
        if (uncompressed_in_zip64 || compressed_in_zip64 || offset_in_zip64) {
            unsigned char const* zip64 = nullptr;
            std::size_t zip64_length = 0;
            unsigned char const* const extra = fields + record + name_length;
            for (std::size_t k = 0; k + 4 <= extra_length && !zip64; k += 4 + zip64_length) {
                zip64_length = little_endian(extra + k + 2, 2);
                if (little_endian(extra + k, 2) == 1 && zip64_length <= extra_length - k - 4)
                    zip64 = extra + k + 4;
            }
            std::size_t const skip = (uncompressed_in_zip64 ? 8 : 0) + (compressed_in_zip64 ? 8 : 0);
            if (!zip64 || (offset_in_zip64 && zip64_length < skip + 8))
                return;
            if (offset_in_zip64)
                local = little_endian(zip64 + skip, 8);
        }
        if (local < size && size - local >= local_header && std::memcmp(bytes + local, "PK\3\4", 4) == 0) {
            std::size_t const local_extra = little_endian(bytes + local + 28, 2);
            if (local_extra > max_zip_extra_field_bytes)
                refuse("local header", local_extra);
        }
        names.push_back(
            {libzip_name_hash(
                 name, std::string_view(reinterpret_cast<char const*>(fields + record + name_length), extra_length)),
             at});
        at += record + name_length + extra_length + comment_length;
    }

    // The whole directory read, libzip sizes its table for the records and files their names.
    if (names.empty())
        return;
    std::uint32_t const buckets = libzip_bucket_count(names.size());
    std::vector<std::uint8_t> filled(buckets);
    for (auto const& [hash, at] : names) {
        if (++filled[hash % buckets] <= max_zip_names_per_bucket)
            continue;
        std::size_t const name_length = little_endian(bytes + at + 28, 2);
        throw tov::error("ZIP entry " +
                         libzip_read_name({reinterpret_cast<char const*>(bytes + at + record), name_length}) +
                         ": its name makes " + std::to_string(max_zip_names_per_bucket + 1) +
                         " in one bucket of libzip 1.7.3's name table, over the limit of " +
                         std::to_string(max_zip_names_per_bucket) + ".");
    }
}

}  // namespace

zip_archive::zip_archive(buffer const& archive) {
    if (archive.size() < min_archive_size)
        throw tov::error("Failed to open ZIP handle.");
    check_directory(archive);

    zip_error_t zip_status;
    zip_error_init(&zip_status);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zip_status);
    zip_error_fini(&zip_status);
    if (!source)
        throw tov::error("Failed to create ZIP stream.");

    // ZIP_CHECKCONS reads every entry's own header and compares it with its directory record, and
    // refuses a name given twice: so no two records can stand for one stored entry, and a reader
    // that takes the first of two equal names cannot disagree with one that takes the last.
    zip_error_init(&zip_status);
    handle_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zip_status);
    int const open_error = zip_error_code_zip(&zip_status);
    zip_error_fini(&zip_status);
    if (!handle_) {
        // The source stays ours when opening fails.
        zip_source_free(source);
        switch (open_error) {
        case ZIP_ER_MEMORY: throw tov::error("Failed to create ZIP handle.");
        case ZIP_ER_EXISTS: throw tov::error("ZIP archive holds two entries of the same name.");
        case ZIP_ER_INCONS:
            throw tov::error("ZIP archive is inconsistent: its directory disagrees with the entries it lists.");
        default: throw tov::error("Failed to open ZIP handle.");
        }
    }
}

zip_archive::~zip_archive() { zip_discard(handle_); }

zip_archive::entry zip_archive::open(std::string const& name) {
    // A name with a NUL inside cannot be a stored name; libzip would compare only its start.
    zip_int64_t const index = name.find('\0') == std::string::npos ? zip_name_locate(handle_, name.c_str(), 0) : -1;
    if (index < 0)
        throw tov::error("Failed to locate ZIP entry.");

    std::unique_ptr<zip_file_t, entry_closer> file(zip_fopen_index(handle_, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw tov::error("Failed to open ZIP entry.");

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(handle_, static_cast<zip_uint64_t>(index), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        throw tov::error("Failed to retrieve ZIP entry information.");
    return entry(file.release(), info.size);
}

zip_archive::entry::entry(entry&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      size_(other.size_),
      done_(other.done_),
      end_checked_(other.end_checked_) {}

zip_archive::entry::~entry() {
    if (file_)
        entry_closer()(file_);
}

std::size_t zip_archive::entry::read(void* into, std::size_t count) {
    auto* const bytes = static_cast<char*>(into);
    std::size_t got = 0;
    // Reading stops at the recorded size, so the recorded size bounds the work whatever the entry
    // really holds.
    while (got < count && done_ < size_) {
        zip_uint64_t const want = std::min<zip_uint64_t>(count - got, size_ - done_);
        zip_int64_t const n = zip_fread(file_, bytes + got, want);
        if (n <= 0)
            throw tov::error("Error while decompressing ZIP entry.");
        got += static_cast<std::size_t>(n);
        done_ += static_cast<zip_uint64_t>(n);
    }
    // Reading past the recorded size must find the end; there libzip also checks the CRC.
    if (got < count && !end_checked_) {
        char extra;
        if (zip_fread(file_, &extra, 1) != 0)
            throw tov::error("Error while decompressing ZIP entry.");
        end_checked_ = true;
    }
    return got;
}

buffer zip_archive::read(std::string const& name, std::uint64_t limit) {
    entry file = open(name);
    if (file.size() > limit)
        throw tov::error("ZIP entry exceeds the limit of " + std::to_string(limit) + " bytes.");
    if (file.size() > static_cast<zip_uint64_t>(PTRDIFF_MAX))
        throw tov::error("Error while decompressing ZIP entry.");

    // Memory grows with the bytes actually decompressed, so a forged size cannot make us
    // allocate more than the entry really holds (plus one chunk).
    constexpr std::uint64_t chunk = 1 << 20;
    buffer result;
    result.reserve(static_cast<std::size_t>(std::min(file.size(), 64 * chunk)));
    while (result.size() < file.size()) {
        std::size_t const done = result.size();
        std::size_t const want = static_cast<std::size_t>(std::min(chunk, file.size() - done));
        result.resize(done + want);
        result.resize(done + file.read(result.data() + done, want));
    }
    // The recorded size is read: the entry must end here.
    char extra;
    file.read(&extra, 1);
    return result;
}

buffer unzip(buffer const& archive, std::string const& entry, std::uint64_t limit) {
    return zip_archive(archive).read(entry, limit);
}

}  // namespace tov::detail
