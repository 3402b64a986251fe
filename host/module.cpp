// Loading a module file through SDL2's shared-object loader.
#include "host/module.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <SDL_error.h>
#include <SDL_loadso.h>

namespace tovjs {

namespace {

[[noreturn]] void failToLoad(std::string const& reason) {
    throw std::runtime_error("Failed to load module. Reason: " + reason);
}

}  // namespace

void detail::unloadObject(void* object) noexcept { SDL_UnloadObject(object); }

Module::Module(char const* path) {
    // Unloaded again by its destructor when a check below fails (after the reason was read).
    tov::unique_name<void*, detail::unloadObject> object(SDL_LoadObject(path));
    if (!object)
        failToLoad(SDL_GetError());
    auto const function = reinterpret_cast<ModuleInfoFunction>(SDL_LoadFunction(object.get(), moduleInfoSymbol));
    if (!function)
        failToLoad(SDL_GetError());
    // A record without a name or a registration function cannot be registered: it is refused
    // like a missing record.
    ModuleInfo const* record = function();
    if (!record || !record->name || !record->registerModule)
        failToLoad("Invalid module information.");
    handle = std::move(object);
    info = record;
}

Module::Module(Module&& other) noexcept : handle(std::move(other.handle)), info(std::exchange(other.info, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
    handle = std::move(other.handle);
    info = std::exchange(other.info, nullptr);
    return *this;
}

Module::~Module() = default;

}  // namespace tovjs
