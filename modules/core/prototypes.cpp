// Defines the prototype holders of the 55 script classes: explicit instantiations with default
// visibility, so that they are exported as data from the module file and the plug-ins that
// import them (tovjs/core_prototypes.h) share one holder per class with this module.
#define TOVJS_CORE_DEFINES_PROTOTYPES
#include "tovjs/core_prototypes.h"

#define TOVJS_CORE_DEFINE_PROTOTYPE(T) template struct duk::class_traits_prototype<TOVJS_TYPE(T)>;
TOVJS_CORE_CLASS_TYPES(TOVJS_CORE_DEFINE_PROTOTYPE)
