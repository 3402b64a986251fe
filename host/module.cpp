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

Module::Module(char const* path) {
    void* object = SDL_LoadObject(path);
    if (!object)
        failToLoad(SDL_GetError());
    auto const function = reinterpret_cast<ModuleInfoFunction>(SDL_LoadFunction(object, moduleInfoSymbol));
    if (!function) {
        std::string const reason = SDL_GetError();
        SDL_UnloadObject(object);
        failToLoad(reason);
    }
    // A record without a name or a registration function cannot be registered: it is refused
    // like a missing record.
    ModuleInfo const* record = function();
    if (!record || !record->name || !record->registerModule) {
        SDL_UnloadObject(object);
        failToLoad("Invalid module information.");
    }
    handle = object;
    info = record;
}

Module::Module(Module&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), info(std::exchange(other.info, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
    std::swap(handle, other.handle);
    std::swap(info, other.info);
    return *this;
}

Module::~Module() {
    if (handle)
        SDL_UnloadObject(handle);
}

}  // namespace tovjs
