// The rectangle classes Rect2-Rect4 (float corners) and DRect2-DRect4 (double corners).
#include "modules/core/export_math.h"

namespace core_module {

// Registers float rectangles of two to four dimensions. registerRect takes the corner type from
// each rectangle's vec_type, so the script properties a and b hold values of that type.
template <typename Policy, typename... Args>
void registerRectClasses(Args&&... args) {
    tovjs::registerRect<Policy, tov::rect2_t, float>("Rect2", args...);
    tovjs::registerRect<Policy, tov::rect3_t, float>("Rect3", args...);
    tovjs::registerRect<Policy, tov::rect4_t, float>("Rect4", args...);
}

// Double rectangles are registered the same way, with double as the element type.
template <typename Policy, typename... Args>
void registerDRectClasses(Args&&... args) {
    tovjs::registerRect<Policy, tov::rect2_t, double>("DRect2", args...);
    tovjs::registerRect<Policy, tov::rect3_t, double>("DRect3", args...);
    tovjs::registerRect<Policy, tov::rect4_t, double>("DRect4", args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_STEP(core_module::registerRectClasses)
TOVJS_INSTANTIATE_STEP(core_module::registerDRectClasses)
