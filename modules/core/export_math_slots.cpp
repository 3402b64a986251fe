// Empty slots of the math value classes and math functions in the exports order. Each slot is
// replaced by the math translation units: move its definition and its instantiation line into the
// file that implements it (for example export_vec.cpp defines registerVecClasses with the four
// registerFloatingPointVecN calls) and delete it here.
#include "modules/core/export.h"

namespace core_module {

#define TOVRA_CORE_EMPTY_SLOT(step)                   \
    template <typename Policy, typename... Args>      \
    void step(Args&...) {}

TOVRA_CORE_EMPTY_SLOT(registerDMatClasses)
TOVRA_CORE_EMPTY_SLOT(registerDRectClasses)
TOVRA_CORE_EMPTY_SLOT(registerDVecClasses)
TOVRA_CORE_EMPTY_SLOT(registerIVecClasses)
TOVRA_CORE_EMPTY_SLOT(registerMatClasses)
TOVRA_CORE_EMPTY_SLOT(registerRectClasses)
TOVRA_CORE_EMPTY_SLOT(registerUVecClasses)
TOVRA_CORE_EMPTY_SLOT(registerVecClasses)
TOVRA_CORE_EMPTY_SLOT(registerCeil)
TOVRA_CORE_EMPTY_SLOT(registerClamp)
TOVRA_CORE_EMPTY_SLOT(registerInverse)
TOVRA_CORE_EMPTY_SLOT(registerMax)
TOVRA_CORE_EMPTY_SLOT(registerMin)
TOVRA_CORE_EMPTY_SLOT(registerOrtho)
TOVRA_CORE_EMPTY_SLOT(registerPerspective)
TOVRA_CORE_EMPTY_SLOT(registerRotate)
TOVRA_CORE_EMPTY_SLOT(registerScale)
TOVRA_CORE_EMPTY_SLOT(registerTranslate)

}  // namespace core_module

#define TOVRA_CORE_STEP registerDMatClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerDRectClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerDVecClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerIVecClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerMatClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerRectClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerUVecClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerVecClasses
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerCeil
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerClamp
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerInverse
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerMax
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerMin
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerOrtho
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerPerspective
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerRotate
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerScale
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
#define TOVRA_CORE_STEP registerTranslate
TOVRA_CORE_INSTANTIATE_STEP
#undef TOVRA_CORE_STEP
