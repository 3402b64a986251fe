// Shapes of the vertex attribute types.
#include "core/vertex_attr.h"

#include <stdexcept>

namespace tov {

// Every shape is made of 4-byte GL_FLOAT components, and a matrix takes one column per location,
// so MAT3 is 3 components times 3 locations, or 36 bytes.
vertex_attr::type_info vertex_attr::typeToTypeInfo(type t) {
    switch (t) {
    case type::FLOAT: return {GL_FLOAT, 4, 1, 1};
    case type::VEC2: return {GL_FLOAT, 4, 2, 1};
    case type::VEC3: return {GL_FLOAT, 4, 3, 1};
    case type::VEC4: return {GL_FLOAT, 4, 4, 1};
    case type::MAT2: return {GL_FLOAT, 4, 2, 2};
    case type::MAT3: return {GL_FLOAT, 4, 3, 3};
    case type::MAT4: return {GL_FLOAT, 4, 4, 4};
    }
    // Reached only by a value cast from an integer outside the listed cases.
    throw std::invalid_argument("Unknown vertex attribute type.");
}

}  // namespace tov
