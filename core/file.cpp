// Files: the owner's read/size algorithms and the stdio backend.
#include "core/file.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace tov {

void refuse_nul_in_path(std::string_view path) {
    if (!holds_nul(path))
        return;
    std::string shown;
    shown.reserve(path.size() + 8);
    for (char c : path)
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    throw file_error("Path holds a NUL byte: " + shown);
}

detail::file_impl::~file_impl() = default;

// --- local_file_impl ---------------------------------------------------------------------------

local_file_impl::~local_file_impl() = default;

void local_file_impl::open(std::string_view path, file_mode mode) {
    refuse_nul_in_path(path);
    std::string const name(path);
    std::string stdio_mode = has_mode(mode, file_mode::APPEND) ? "a" : has_mode(mode, file_mode::WRITE) ? "w" : "r";
    if (has_mode(mode, file_mode::BINARY))
        stdio_mode += 'b';
    std::FILE* stream = std::fopen(name.c_str(), stdio_mode.c_str());
    // stdio opens a directory for reading on some systems; its "size" would then be the largest
    // offset there is, and reading it whole would try to allocate that much.
    struct stat status;
    if (stream && (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode))) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (!stream)
        throw file_error("Failed to open file: " + name);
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
    if (got < n && !std::feof(stream_))
        throw file_error("File read error.");
    return got;
}

std::size_t local_file_impl::write(void const* source, std::size_t n) {
    if (!stream_)
        throw file_error("File state invalid.");
    if (std::fwrite(source, 1, n, stream_) < n)
        throw file_error("File write error.");
    return n;
}

unsigned long long local_file_impl::tell() {
    if (!stream_)
        throw file_error("File state invalid.");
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
    seek(0, file_origin::BEGIN);
    return read(size());
}

buffer file::read(std::size_t n) {
    unsigned long long const start = tell();
    unsigned long long const length = size();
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

void file::seek(unsigned long long offset, file_origin origin) { impl_->seek(static_cast<long>(offset), origin); }

unsigned long long file::size() {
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
