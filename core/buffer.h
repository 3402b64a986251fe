// Growable byte buffer: file contents, image bytes, shader sources, vertex and index data, and the
// script class Buffer. Copies are deep (capacity equal to size), moves are cheap.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gsl/span>

#include "core/error.h"

namespace tov {

namespace detail {
template <typename T>
inline constexpr bool is_span = false;
template <typename T, std::size_t Extent>
inline constexpr bool is_span<gsl::span<T, Extent>> = true;
}  // namespace detail

class TOV_API buffer {
public:
    buffer() noexcept = default;
    // Empty, with exactly n bytes allocated.
    explicit buffer(std::size_t n);
    explicit buffer(std::string_view text);

    buffer(buffer const& other);
    buffer(buffer&& other) noexcept = default;
    buffer& operator=(buffer const& other);
    buffer& operator=(buffer&& other) noexcept = default;
    ~buffer() = default;

    // Appends the bytes `other` holds when the call begins (so appending a buffer to itself doubles it).
    void push(buffer const& other);

    // Appends the value's bytes as they lie in memory.
    template <typename T>
        requires(std::is_trivially_copyable_v<T> && !detail::is_span<T>)
    void push(T const& value) { append(&value, sizeof(T)); }

    // Appends the elements' bytes in order.
    template <typename T>
    void push(gsl::span<T const> values) {
        static_assert(std::is_trivially_copyable_v<T>);
        append(values.data(), values.size_bytes());
    }

    void resize(std::size_t n) { bytes_.resize(n); }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    void clear() noexcept { bytes_.clear(); }

    char* data() noexcept { return bytes_.data(); }
    char const* data() const noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    std::size_t capacity() const noexcept { return bytes_.capacity(); }
    bool empty() const noexcept { return bytes_.empty(); }

    // Unchecked, like a vector's.
    char& operator[](std::size_t i) noexcept { return bytes_[i]; }
    char const& operator[](std::size_t i) const noexcept { return bytes_[i]; }

private:
    void append(void const* source, std::size_t n);

    std::vector<char> bytes_;
};

}  // namespace tov
