// The matrix classes Mat2-Mat4 (float) and DMat2-DMat4 (double).
#include "modules/core/export_math.h"

namespace core_module {

// Registers Mat2, Mat3 and Mat4 as float square matrices. The same args feed each of the three
// calls, so they are passed on as lvalues and not forwarded.
template <typename Policy, typename... Args>
void registerMatClasses(Args&&... args) {
    tovjs::registerMat<Policy, float, 2>("Mat2", args...);
    tovjs::registerMat<Policy, float, 3>("Mat3", args...);
    tovjs::registerMat<Policy, float, 4>("Mat4", args...);
}

// These are the double counterparts. Through registerMat, each also accepts a float or double
// matrix of the same size.
template <typename Policy, typename... Args>
void registerDMatClasses(Args&&... args) {
    tovjs::registerMat<Policy, double, 2>("DMat2", args...);
    tovjs::registerMat<Policy, double, 3>("DMat3", args...);
    tovjs::registerMat<Policy, double, 4>("DMat4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerMatClasses)
TOVJS_INSTANTIATE_STEP(core_module::registerDMatClasses)
