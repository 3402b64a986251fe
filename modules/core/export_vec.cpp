// The float vector classes Vec1-Vec4.
#include "modules/core/export_math.h"

namespace core_module {

// Float vectors pass the is_floating_point_v checks in registerVec, so they get every method, the
// geometric ones included.
template <typename Policy, typename... Args>
void registerVecClasses(Args&&... args) {
    tovjs::registerVec<Policy, float, 1>("Vec1", args...);
    tovjs::registerVec<Policy, float, 2>("Vec2", args...);
    tovjs::registerVec<Policy, float, 3>("Vec3", args...);
    tovjs::registerVec<Policy, float, 4>("Vec4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerVecClasses)
