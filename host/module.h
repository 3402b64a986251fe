// The host's handle of one loaded module file: the shared object and the module record it exports.
#pragma once

#include "tovjs/module_info.h"

namespace tovjs {

class Module {
public:
    // Loads the shared object at `path` and asks it for its record; throws std::runtime_error
    // "Failed to load module. Reason: ..." when the file cannot be loaded, lacks the exported
    // function, or returns no record or one without a name or registration function.
    explicit Module(char const* path);
    Module(Module&& other) noexcept;
    // Exchanges the two handles: the old library is released with the moved-from object.
    Module& operator=(Module&& other) noexcept;
    Module(Module const&) = delete;
    Module& operator=(Module const&) = delete;
    ~Module();

    ModuleInfo const& moduleInfo() const { return *info; }

private:
    void* handle = nullptr;
    ModuleInfo const* info = nullptr;
};

}  // namespace tovjs
