// Abstract file system: opens files and directories by a path relative to something and tells
// whether a path names a file or a directory.
#pragma once

#include <string_view>

#include "core/directory.h"
#include "core/error.h"
#include "core/file.h"

namespace tov {

class TOV_API file_system {
public:
    virtual ~file_system();
    virtual file open_file(std::string_view path, file_mode mode) const = 0;
    virtual directory open_directory(std::string_view path) const = 0;
    virtual bool is_file(std::string_view path) const = 0;
    virtual bool is_directory(std::string_view path) const = 0;
};

}  // namespace tov
