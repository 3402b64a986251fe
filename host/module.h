// The host's handle of one loaded module file: the shared object and the module record it exports.
#pragma once

#include "core/unique_name.h"
#include "tovjs/module_info.h"

namespace tovjs {

namespace detail {
// Unloads a shared object loaded with SDL_LoadObject.
void unloadObject(void* object) noexcept;
}  // namespace detail

class Module {
public:
    // Loads the shared object at `path` and asks it for its record; throws std::runtime_error
    // "Failed to load module. Reason: ..." when the file cannot be loaded, lacks the exported
    // function, or returns no record or one without a name or registration function.
    explicit Module(char const* path);
    // A move leaves `other` without library or record.
    Module(Module&& other) noexcept;
    // Unloads the library held before taking over `other`'s.
    Module& operator=(Module&& other) noexcept;
    Module(Module const&) = delete;
    Module& operator=(Module const&) = delete;
    ~Module();

    ModuleInfo const& moduleInfo() const { return *info; }

private:
    tov::unique_name<void*, detail::unloadObject> handle;
    // Points into the library: valid while `handle` holds it.
    ModuleInfo const* info = nullptr;
};

}  // namespace tovjs
