// An open file: a move-only owner of an exchangeable backend. The local backend is
// tov::local_file_impl over stdio streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "core/buffer.h"
#include "core/error.h"

namespace tov {

// Bits combined with bitwise or. TEXT is listed for scripts; no operation reads it.
enum class file_mode : unsigned int {
    READ = 1,
    WRITE = 2,
    APPEND = 4,
    BINARY = 8,
    TEXT = 16,
};

constexpr file_mode operator|(file_mode a, file_mode b) noexcept {
    return static_cast<file_mode>(static_cast<unsigned int>(a) | static_cast<unsigned int>(b));
}

constexpr bool has_mode(file_mode mode, file_mode bit) noexcept {
    return (static_cast<unsigned int>(mode) & static_cast<unsigned int>(bit)) != 0;
}

enum class file_origin : unsigned int {
    CURRENT = 0,
    BEGIN = 1,
    END = 2,
};

// Paths reach the C library as NUL-terminated byte strings. A path holding a NUL byte would be cut
// there and name another file. A path holding a character that has no UTF-8 form (a lone surrogate,
// or a code point above U+10FFFF, both of which script text can hold; they arrive encoded the way
// UTF-8 encodes the others) would name a file that a directory listing, which gives names as text,
// never gives back. Every entry point refuses both with file_error: "Path holds a NUL byte: "
// followed by the path, each NUL shown as \0, or "Path holds a character with no UTF-8 form: "
// followed by the path, each such character shown as \u{hex}.
TOV_API void refuse_unnameable_path(std::string_view path);

// Whether a path can name a file: it holds no NUL byte and no character without a UTF-8 form.
TOV_API bool nameable_path(std::string_view path) noexcept;

namespace detail {

// Backend of an open file.
class TOV_API file_impl {
public:
    virtual ~file_impl();
    virtual void open(std::string_view path, file_mode mode) = 0;
    virtual void close() = 0;
    virtual std::size_t read(void* destination, std::size_t n) = 0;
    virtual std::size_t write(void const* source, std::size_t n) = 0;
    virtual unsigned long long tell() = 0;
    virtual void seek(long offset, file_origin origin) = 0;
    virtual int error() = 0;
};

}  // namespace detail

// A file of the local disk through a stdio stream. The stream is closed only by close().
class TOV_API local_file_impl : public detail::file_impl {
public:
    local_file_impl() noexcept = default;
    local_file_impl(local_file_impl const&) = delete;
    local_file_impl& operator=(local_file_impl const&) = delete;
    ~local_file_impl() override;

    void open(std::string_view path, file_mode mode) override;
    void close() override;
    std::size_t read(void* destination, std::size_t n) override;
    std::size_t write(void const* source, std::size_t n) override;
    unsigned long long tell() override;
    void seek(long offset, file_origin origin) override;
    int error() override;

private:
    std::FILE* stream_ = nullptr;
};

class TOV_API file {
public:
    // Takes the backend and opens it; if opening throws, the backend is destroyed.
    file(std::string_view path, file_mode mode, std::unique_ptr<detail::file_impl> backend);
    file(file&& other) noexcept = default;
    file& operator=(file&& other) noexcept;
    file(file const&) = delete;
    file& operator=(file const&) = delete;
    ~file();

    // The whole file, read from the beginning.
    buffer read();
    // n bytes from the current position; on failure the position is restored.
    buffer read(std::size_t n);
    unsigned long long write(buffer const& data);
    // The buffer's first n bytes; n beyond the buffer's size throws.
    unsigned long long write(buffer const& data, unsigned long long n);
    unsigned long long tell();
    void seek(unsigned long long offset, file_origin origin);
    // The file's length; the position is unchanged afterwards.
    unsigned long long size();
    int error();

private:
    void close() noexcept;

    std::unique_ptr<detail::file_impl> impl_;
};

}  // namespace tov
