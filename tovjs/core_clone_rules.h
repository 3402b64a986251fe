// Core classes that `clone` refuses although they can be copied. Classes without a copy operation
// (files, windows, GL objects) refuse on their own. A font can be copied in native code, but the
// engine treats it as one shared resource, like the page textures it holds: scripts get no copies.
//
// Every module that pushes objects of these classes (the core module and the plug-ins that return
// core objects) must see these declarations before it makes a record, or its records would clone
// what the core module's refuse: core_prototypes.h includes this header for the plug-ins, and the
// core module's export.h for the core module itself.
#pragma once

#include <type_traits>

#include "core/canvas.h"
#include "duk/detail/native_record.h"

template <>
struct duk::is_cloneable<tov::font> : std::false_type {};
