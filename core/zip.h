// Extraction of entries of a ZIP archive held in memory; nothing touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/buffer.h"
#include "core/error.h"

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace tov::detail {

// The most bytes of extra fields that an entry's directory record, and its local header, may hold:
// room for what ZIP writers put there (ZIP64 sizes, time stamps, owner, NTFS times, a Unicode
// copy of a name of 100 bytes take under 300 bytes in all), while the cost of checking an archive
// stays small.
inline constexpr std::size_t max_zip_extra_field_bytes = 512;

// The most entry names that may fall in one bucket of the hash table in which libzip files them as
// it opens an archive, each name compared with those before it in its bucket. Real archives put
// at most 10 names in one bucket (numbered names, file trees, class names and random names, up to
// a million of them); names chosen to share a bucket are refused past this, so that opening an
// archive stays linear in its size.
inline constexpr unsigned max_zip_names_per_bucket = 32;

// No bound on an entry's size: its whole content is read.
inline constexpr std::uint64_t no_zip_limit = std::numeric_limits<std::uint64_t>::max();

// An archive opened once for reading any number of its entries. Opening checks the whole archive:
// one whose entries share a name, or whose directory disagrees with an entry's own header (as when
// two directory records point at one stored entry), is refused, so that each name stands for one
// entry and each entry is read once. So is, before that check, an archive with more than one end
// of central directory record, an entry with more than max_zip_extra_field_bytes of extra fields,
// or names of which more than max_zip_names_per_bucket fall in one bucket of libzip's name table,
// which would make opening slow. Every failure throws tov::error.
class TOV_API zip_archive {
public:
    // Reads `archive` in place: the buffer must outlive this object and stay unchanged.
    explicit zip_archive(buffer const& archive);
    ~zip_archive();
    zip_archive(zip_archive const&) = delete;
    zip_archive& operator=(zip_archive const&) = delete;

    // One entry opened for reading in pieces, so that a reader can stop where the content it
    // expects ends. It reads from this archive, which must outlive it.
    class TOV_API entry {
    public:
        entry(entry&& other) noexcept;
        entry& operator=(entry&&) = delete;
        ~entry();

        // The uncompressed size that the archive records for the entry.
        std::uint64_t size() const noexcept { return size_; }

        // Reads up to `count` bytes into `into` and returns how many were read: fewer only at the
        // entry's end. The end is checked when it is reached: an entry that yields fewer or more
        // bytes than its recorded size, or fails its checksum, throws "Error while decompressing
        // ZIP entry.", and no byte past the recorded size is ever inflated beyond one.
        std::size_t read(void* into, std::size_t count);

    private:
        friend class zip_archive;
        entry(zip_file_t* file, std::uint64_t size) noexcept : file_(file), size_(size) {}
        zip_file_t* file_;
        std::uint64_t size_;
        std::uint64_t done_ = 0;
        bool end_checked_ = false;
    };

    // The entry named `name` (case-sensitive, folder part included), opened for reading.
    entry open(std::string const& name);

    // The uncompressed content of the entry named `name`. An entry of more than `limit` bytes is
    // refused as soon as that shows: at once when its recorded size says so, otherwise after at
    // most limit + 1 bytes, since an entry yielding more bytes than its recorded size is refused
    // there.
    buffer read(std::string const& name, std::uint64_t limit);

private:
    zip_t* handle_;
};

// One entry of an archive: zip_archive(archive).read(entry, limit).
TOV_API buffer unzip(buffer const& archive, std::string const& entry, std::uint64_t limit = no_zip_limit);

}  // namespace tov::detail
