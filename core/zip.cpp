// ZIP entries through libzip over an in-memory source. Sizes are 64-bit throughout, and an entry
// is read in chunks until its end: an entry yielding fewer or more bytes than its recorded size,
// or failing its checksum, is an error rather than a short result.
#include "core/zip.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace tov::detail {

namespace {

// Shortest possible archive: the 22-byte end-of-central-directory record alone. libzip opens a
// zero-length source as a new empty archive, which is not what an empty buffer is.
constexpr std::size_t min_archive_size = 22;

struct entry_closer {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

}  // namespace

zip_archive::zip_archive(buffer const& archive) {
    zip_error_t zip_status;
    zip_error_init(&zip_status);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zip_status);
    zip_error_fini(&zip_status);
    if (!source)
        throw tov::error("Failed to create ZIP stream.");

    if (archive.size() < min_archive_size) {
        zip_source_free(source);
        throw tov::error("Failed to open ZIP handle.");
    }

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
