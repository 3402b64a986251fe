// Directories: the owner and the std::filesystem backend.
#include "core/directory.h"

#include "core/file.h"

namespace tov {

detail::directory_impl::~directory_impl() = default;

local_directory_impl::~local_directory_impl() = default;

void local_directory_impl::open(std::string_view path) {
    refuse_unnameable_path(path);
    // The directory_iterator constructor throws std::filesystem::filesystem_error when the
    // directory cannot be listed; the path check before it turns a NUL or unencodable path into
    // file_error instead.
    iterator_ = std::filesystem::directory_iterator(std::filesystem::path(path));
}

void local_directory_impl::close() {}

std::optional<std::string> local_directory_impl::next() {
    // A default-constructed iterator is the end iterator, so this is true after the last entry and
    // also for a backend whose open() never ran.
    if (iterator_ == std::filesystem::directory_iterator())
        return std::nullopt;
    // The iterator's path is the opened path joined with the entry name; its char8_t bytes are
    // copied unchanged into a std::string.
    std::u8string const name = iterator_->path().u8string();
    std::string entry(name.begin(), name.end());
    // The entry is taken before advancing; advancing can throw filesystem_error.
    ++iterator_;
    return entry;
}

directory::directory(std::string_view path, std::unique_ptr<detail::directory_impl> backend)
    : impl_(std::move(backend)) {
    impl_->open(path);
}

directory& directory::operator=(directory&& other) noexcept {
    // The old backend is destroyed without close(): the local backend's close does nothing.
    if (this != &other)
        impl_ = std::move(other.impl_);
    return *this;
}

directory::~directory() {
    // impl_ is null only in a moved-from directory.
    if (impl_)
        impl_->close();
}

std::optional<std::string> directory::next() {
    if (!impl_)
        return std::nullopt;
    return impl_->next();
}

}  // namespace tov
