// The int vector classes IVec1-IVec4.
#include "modules/core/export_math.h"

namespace core_module {

// Follows the same pattern as the double vectors, with int components, registered in size order,
// which is their place in the exports object.
template <typename Policy, typename... Args>
void registerIVecClasses(Args&&... args) {
    tovjs::registerVec<Policy, int, 1>("IVec1", args...);
    tovjs::registerVec<Policy, int, 2>("IVec2", args...);
    tovjs::registerVec<Policy, int, 3>("IVec3", args...);
    tovjs::registerVec<Policy, int, 4>("IVec4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerIVecClasses)
