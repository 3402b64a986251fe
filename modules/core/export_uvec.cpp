// The unsigned int vector classes UVec1-UVec4.
#include "modules/core/export_math.h"

namespace core_module {

// UVec1 to UVec4 fail the is_floating_point_v checks in registerVec. So they get no dot, length,
// length2, normalize or reflect.
template <typename Policy, typename... Args>
void registerUVecClasses(Args&&... args) {
    tovjs::registerVec<Policy, unsigned int, 1>("UVec1", args...);
    tovjs::registerVec<Policy, unsigned int, 2>("UVec2", args...);
    tovjs::registerVec<Policy, unsigned int, 3>("UVec3", args...);
    tovjs::registerVec<Policy, unsigned int, 4>("UVec4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerUVecClasses)
