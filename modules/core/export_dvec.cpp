// The double vector classes DVec1-DVec4.
#include "modules/core/export_math.h"

namespace core_module {

// Registers the four double vectors in size order, each through registerVec with element type
// double; this order is their place in the exports object.
template <typename Policy, typename... Args>
void registerDVecClasses(Args&&... args) {
    tovjs::registerVec<Policy, double, 1>("DVec1", args...);
    tovjs::registerVec<Policy, double, 2>("DVec2", args...);
    tovjs::registerVec<Policy, double, 3>("DVec3", args...);
    tovjs::registerVec<Policy, double, 4>("DVec4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerDVecClasses)
