// Module "tovra-bmfont": one function, `load`, that reads a BMFont text description from a Buffer
// into a core Font (with the core prototype) for the canvas to print with. Page images are read
// from the project directory that the host's options name.
#include <functional>
#include <string>

#include <duktape.h>

#include "bmfont/load.h"
#include "tovjs/core_prototypes.h"
#include "tovjs/module_info.h"
#include "tovjs/module_walk.h"

namespace bmfont_module {
namespace {

// The project directory of the heap that registered the module last (the host runs one heap).
std::string projectDirectory;

tov::font load(tov::buffer const& description) { return tov::bmfont::load(description, projectDirectory); }

template <typename Policy, typename... Args>
void processModule(Args&&... args) {
    Policy::template registerFunction<&load>("load", args...);
}

void registerModule(duk_context* ctx, tovjs::Options const& options) {
    projectDirectory = options.projectDirectory;
    processModule<tovjs::DukModule>(ctx, -1);
}

void generateDoc(tovjs::DukDocBuilder& builder) { processModule<tovjs::DukDocGen>(std::ref(builder)); }

}  // namespace
}  // namespace bmfont_module

extern "C" __attribute__((visibility("default"))) tovjs::ModuleInfo const* tovjs_module_info() {
    static constexpr tovjs::ModuleInfo moduleInfo{"tovra-bmfont", bmfont_module::registerModule,
                                                  bmfont_module::generateDoc};
    return &moduleInfo;
}
