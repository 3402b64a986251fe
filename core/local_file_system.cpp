// Local file system: joins paths to the root and hands out stdio and std::filesystem backends.
#include "core/local_file_system.h"

#include <filesystem>
#include <utility>

namespace tov {

file_system::~file_system() = default;

local_file_system::local_file_system(std::string_view root) : root_(root) {
    // The root is checked before the separator is appended. "assets" becomes "assets/", and "a\"
    // stays as it is.
    refuse_unnameable_path(root_);
    if (!root_.empty() && root_.back() != '/' && root_.back() != '\\')
        root_ += '/';
}

local_file_system::local_file_system(local_file_system&& other) noexcept
    : root_(std::exchange(other.root_, std::string())) {}

local_file_system& local_file_system::operator=(local_file_system&& other) noexcept {
    if (this != &other)
        root_ = std::exchange(other.root_, std::string());
    return *this;
}

local_file_system::~local_file_system() = default;

// The result is sized once, and nothing is inserted between the parts: root "a/" and path "b.png"
// give "a/b.png". With an empty root, the path comes back unchanged.
std::string local_file_system::full_path(std::string_view path) const {
    std::string full;
    full.reserve(root_.size() + path.size());
    full += root_;
    full += path;
    return full;
}

file local_file_system::open_file(std::string_view path, file_mode mode) const {
    // Each call builds its own backend object.
    return file(full_path(path), mode, std::make_unique<local_file_impl>());
}

directory local_file_system::open_directory(std::string_view path) const {
    return directory(full_path(path), std::make_unique<local_directory_impl>());
}

// A path that cannot name a file (see refuse_unnameable_path) is neither.
bool local_file_system::is_file(std::string_view path) const {
    // The && stops an unnameable path before status is asked. status follows symbolic links, so a
    // link to a regular file counts as a file.
    return nameable_path(path) && std::filesystem::is_regular_file(std::filesystem::status(full_path(path)));
}

bool local_file_system::is_directory(std::string_view path) const {
    return nameable_path(path) && std::filesystem::is_directory(std::filesystem::status(full_path(path)));
}

}  // namespace tov
