// Byte buffer growth and copies. Growth goes through the vector's insert and resize, which double the
// allocation (max(2 x old size, new size)) so appends are amortised constant per byte.
#include "core/buffer.h"

namespace tov {

buffer::buffer(std::size_t n) { bytes_.reserve(n); }

buffer::buffer(std::string_view text) : bytes_(text.begin(), text.end()) {}

buffer::buffer(buffer const& other) : bytes_(other.bytes_) {}

buffer& buffer::operator=(buffer const& other) {
    if (this != &other)
        bytes_ = std::vector<char>(other.bytes_);
    return *this;
}

void buffer::push(buffer const& other) {
    if (&other == this) {
        std::size_t const old = bytes_.size();
        if (old == 0)
            return;  // an empty buffer may have no storage to copy from
        bytes_.resize(old * 2);
        std::memcpy(bytes_.data() + old, bytes_.data(), old);
        return;
    }
    append(other.data(), other.size());
}

void buffer::append(void const* source, std::size_t n) {
    if (n == 0)
        return;
    // Sizes beyond any vector's reach: let resize report them as length errors.
    if (n > bytes_.max_size() - bytes_.size())
        bytes_.resize(bytes_.max_size() + 1);
    // Copied straight in: growing first would fill the new bytes with zeros only to overwrite them.
    auto const* bytes = static_cast<char const*>(source);
    bytes_.insert(bytes_.end(), bytes, bytes + n);
}

}  // namespace tov
