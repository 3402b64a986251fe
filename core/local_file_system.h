// The file system of the local disk, rooted at a directory. Paths are joined to the root by plain
// concatenation: no normalisation, and absolute paths, "." and ".." are not treated specially. A
// path that cannot name a file (a NUL byte, a character with no UTF-8 form: refuse_unnameable_path)
// names nothing: the predicates answer false, the others refuse it.
#pragma once

#include <string>
#include <string_view>

#include "core/file_system.h"

namespace tov {

class TOV_API local_file_system : public file_system {
public:
    // An empty root: paths are used as given, relative to the working directory.
    local_file_system() = default;
    // A root not ending in '/' or '\' gets a '/' appended; an empty root stays empty. A root that
    // cannot name a file is refused (file_error), as every path is.
    explicit local_file_system(std::string_view root);

    local_file_system(local_file_system const&) = default;
    local_file_system& operator=(local_file_system const&) = default;
    local_file_system(local_file_system&& other) noexcept;
    local_file_system& operator=(local_file_system&& other) noexcept;
    ~local_file_system() override;

    file open_file(std::string_view path, file_mode mode) const override;
    directory open_directory(std::string_view path) const override;
    // A path that does not exist, or cannot name a file, is neither; other status failures throw
    // filesystem_error.
    bool is_file(std::string_view path) const override;
    bool is_directory(std::string_view path) const override;

private:
    std::string full_path(std::string_view path) const;

    std::string root_;
};

}  // namespace tov
