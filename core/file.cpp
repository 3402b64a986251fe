// Files: the owner's read/size algorithms and the stdio backend.
#include "core/file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tov {

namespace {

// The size of the encoding at p of a character that has no UTF-8 form (a surrogate, a code point
// above U+10FFFF, in the extended encoding script text uses for them), or 0. Its value goes to
// *code.
std::size_t unencodable_at(unsigned char const* p, unsigned char const* end, std::uint64_t* code) noexcept {
    // Lead 0xED with a second byte of 0xA0 to 0xBF starts a surrogate. Lead 0xF4 with a second
    // byte of 0x90 or more exceeds U+10FFFF. Leads 0xF5 and above are always out of range, with
    // lengths of 4 to 7 bytes.
    unsigned char const lead = *p;
    std::size_t size;
    if (lead == 0xED && end - p >= 3 && p[1] >= 0xA0 && p[1] <= 0xBF)
        size = 3;
    else if (lead == 0xF4 && end - p >= 4 && p[1] >= 0x90 && p[1] <= 0xBF)
        size = 4;
    else if (lead >= 0xF5 && lead <= 0xF7)
        size = 4;
    else if (lead >= 0xF8 && lead <= 0xFB)
        size = 5;
    else if (lead == 0xFC || lead == 0xFD)
        size = 6;
    else if (lead == 0xFE)
        size = 7;
    else
        return 0;
    // A sequence cut off by the end of the path does not count.
    if (static_cast<std::size_t>(end - p) < size)
        return 0;
    // The lead keeps its low (7 - size) bits, and a 7-byte lead keeps none. For ED A0 80: 0xED &
    // 0x0F = 0xD, then (0xD << 6) | 0x20 = 0x360, then (0x360 << 6) | 0 = 0xD800.
    std::uint64_t value = size == 7 ? 0 : lead & (0x7Fu >> size);
    for (std::size_t i = 1; i < size; ++i) {
        // Every later byte must be a continuation byte (10xxxxxx); otherwise there is no such
        // character here.
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    *code = value;
    return size;
}

// The path with each unencodable character shown as \u{hex}; empty when there is none.
std::string show_unencodable(std::string_view path) {
    auto const* p = reinterpret_cast<unsigned char const*>(path.data());
    auto const* const end = p + path.size();
    std::string shown;
    bool found = false;
    while (p != end) {
        std::uint64_t code = 0;
        if (std::size_t const size = unencodable_at(p, end, &code)) {
            char hex[24];
            std::snprintf(hex, sizeof hex, "\\u{%llX}", static_cast<unsigned long long>(code));
            shown += hex;
            p += size;
            found = true;
        } else {
            // Every other byte is copied unchanged, invalid UTF-8 included.
            shown += static_cast<char>(*p++);
        }
    }
    return found ? shown : std::string();
}

}  // namespace

bool nameable_path(std::string_view path) noexcept {
    // The NUL test comes first, so no byte scan is done for such a path.
    if (path.find('\0') != std::string_view::npos)
        return false;
    auto const* p = reinterpret_cast<unsigned char const*>(path.data());
    auto const* const end = p + path.size();
    for (; p != end; ++p) {
        std::uint64_t code;
        // 0xED is the smallest lead byte unencodable_at accepts, so continuation bytes (0x80 to
        // 0xBF) and ASCII skip the call.
        if (*p >= 0xED && unencodable_at(p, end, &code))
            return false;
    }
    return true;
}

void refuse_unnameable_path(std::string_view path) {
    if (nameable_path(path))
        return;
    // When a path holds both a NUL and an unencodable character, the NUL message wins.
    if (path.find('\0') != std::string_view::npos) {
        std::string shown;
        shown.reserve(path.size() + 8);
        for (char c : path)
            if (c == '\0')
                shown += "\\0";
            else
                shown += c;
        throw file_error("Path holds a NUL byte: " + shown);
    }
    throw file_error("Path holds a character with no UTF-8 form: " + show_unencodable(path));
}

detail::file_impl::~file_impl() = default;

// --- local_file_impl ---------------------------------------------------------------------------

local_file_impl::~local_file_impl() = default;

void local_file_impl::open(std::string_view path, file_mode mode) {
    refuse_unnameable_path(path);
    std::string const name(path);
    // APPEND takes precedence over WRITE, and WRITE over reading. The READ bit itself is never
    // tested, and "w" truncates the file.
    std::string stdio_mode = has_mode(mode, file_mode::APPEND) ? "a" : has_mode(mode, file_mode::WRITE) ? "w" : "r";
    if (has_mode(mode, file_mode::BINARY))
        stdio_mode += 'b';
    std::FILE* stream = std::fopen(name.c_str(), stdio_mode.c_str());
    // stdio opens a directory for reading on some systems; its "size" would then be the largest
    // offset there is, and reading it whole would try to allocate that much.
    struct stat status;
    // A stream whose status cannot be read is refused as well.
    if (stream && (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode))) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!stream)
        throw file_error("Failed to open file: " + name);
    // The old stream is closed only once the new one is open, so a failed reopen leaves the
    // previous stream in use.
    close();
    stream_ = stream;
}

void local_file_impl::close() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

std::size_t local_file_impl::read(void* destination, std::size_t n) {
    if (!stream_)
        throw file_error("File state invalid.");
    std::size_t const got = std::fread(destination, 1, n, stream_);
    // A short read at end of file is not an error; the caller gets the smaller count.
    if (got < n && !std::feof(stream_))
        throw file_error("File read error.");
    return got;
}

std::size_t local_file_impl::write(void const* source, std::size_t n) {
    if (!stream_)
        throw file_error("File state invalid.");
    if (std::fwrite(source, 1, n, stream_) < n)
        throw file_error("File write error.");
    // Either every byte is written or file_error is thrown, so the return value is always n.
    return n;
}

unsigned long long local_file_impl::tell() {
    if (!stream_)
        throw file_error("File state invalid.");
    // ftell reports failure as -1.
    long const position = std::ftell(stream_);
    if (position < 0)
        throw file_error("Failed to get file cursor position.");
    return static_cast<unsigned long long>(position);
}

void local_file_impl::seek(long offset, file_origin origin) {
    if (!stream_)
        throw file_error("File state invalid.");
    int whence;
    switch (origin) {
    case file_origin::CURRENT: whence = SEEK_CUR; break;
    case file_origin::BEGIN: whence = SEEK_SET; break;
    case file_origin::END: whence = SEEK_END; break;
    // Catches values outside the three enumerators, for example ones cast from script integers.
    default: throw file_error("Invalid file origin.");
    }
    if (std::fseek(stream_, offset, whence) != 0)
        throw file_error("Failed to seek position inside a file.");
}

int local_file_impl::error() {
    if (!stream_)
        throw file_error("File state invalid.");
    return std::ferror(stream_);
}

// --- file --------------------------------------------------------------------------------------

file::file(std::string_view path, file_mode mode, std::unique_ptr<detail::file_impl> backend)
    : impl_(std::move(backend)) {
    impl_->open(path, mode);
}

file& file::operator=(file&& other) noexcept {
    if (this != &other) {
        // The current backend is closed before it is replaced by the other file's.
        close();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

file::~file() { close(); }

void file::close() noexcept {
    if (impl_) {
        impl_->close();
        impl_.reset();
    }
}

buffer file::read() {
    // The read starts at offset 0 regardless of the current position, and it leaves the position
    // at the end.
    seek(0, file_origin::BEGIN);
    return read(size());
}

buffer file::read(std::size_t n) {
    unsigned long long const start = tell();
    unsigned long long const length = size();
    // The subtraction form cannot overflow the way start + n could. Example: length 10, start 4, n
    // 7 gives 6 < 7, which throws. length < start happens after a seek past the end.
    if (length < start || length - start < n)
        throw file_error("Reading outside file limits.");
    buffer result;
    result.resize(n);
    try {
        std::size_t done = 0;
        while (done < n) {
            std::size_t const got = impl_->read(result.data() + done, n - done);
            // The file shrank since the size check (or a backend stopped short): give up instead
            // of asking again forever.
            if (got == 0)
                throw file_error("File read error.");
            done += got;
        }
    } catch (...) {
        // Whatever was partly read, the cursor goes back to where the read began.
        seek(start, file_origin::BEGIN);
        throw;
    }
    return result;
}

unsigned long long file::write(buffer const& data) { return write(data, data.size()); }

unsigned long long file::write(buffer const& data, unsigned long long n) {
    if (n > data.size())
        throw file_error("Write size " + std::to_string(n) + " exceeds the buffer size " + std::to_string(data.size()) +
                         ".");
    // An empty buffer may have no storage at all: nothing to hand to the backend.
    if (n == 0)
        return 0;
    impl_->write(data.data(), n);
    return n;
}

unsigned long long file::tell() { return impl_->tell(); }

// The offset is narrowed to long for fseek.
void file::seek(unsigned long long offset, file_origin origin) { impl_->seek(static_cast<long>(offset), origin); }

unsigned long long file::size() {
    // The length is found by seeking to the end and reading the cursor there. The saved position
    // is restored on both the normal and the exception path.
    unsigned long long const position = tell();
    unsigned long long length;
    try {
        seek(0, file_origin::END);
        length = tell();
        seek(position, file_origin::BEGIN);
    } catch (...) {
        seek(position, file_origin::BEGIN);
        throw;
    }
    return length;
}

int file::error() { return impl_->error(); }

}  // namespace tov
