// One vertex attribute: its name in the vertex shader and its shape (a float, vector or matrix).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/gl.h"

namespace tov {

class TOV_API vertex_attr {
public:
    enum class type : std::int32_t { FLOAT = 0, VEC2 = 1, VEC3 = 2, VEC4 = 3, MAT2 = 4, MAT3 = 5, MAT4 = 6 };

    // A matrix takes one attribute location per column.
    struct type_info {
        GLenum component_type;
        std::uint64_t component_size;
        std::uint64_t components;
        std::int32_t locations;
    };

    // The type is checked only when its shape is needed.
    vertex_attr(std::string_view name, type t) : name_(name), type_(t) {}

    // Throws std::invalid_argument "Unknown vertex attribute type." for a value above 6.
    static type_info typeToTypeInfo(type t);

    std::string const& name() const noexcept { return name_; }
    type attr_type() const noexcept { return type_; }

private:
    std::string name_;
    type type_;
};

}  // namespace tov
