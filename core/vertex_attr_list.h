// An interleaved vertex layout: attributes in order, each following the previous one without
// padding, and the size of one vertex in bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/error.h"
#include "core/ptr.h"
#include "core/vertex_attr.h"

namespace tov {

class TOV_API vertex_attr_list {
public:
    vertex_attr_list() = default;
    // Pushes each attribute in order; a null handle throws tov::invalid_ptr.
    vertex_attr_list(std::initializer_list<ptr<vertex_attr>> attributes);

    // Appends a copy of the attribute and adds its size to the stride; an unknown type throws
    // before anything changes.
    void push(vertex_attr const& attribute);

    std::vector<ptr<vertex_attr>> const& attributes() const noexcept { return attributes_; }
    std::uint64_t stride() const noexcept { return stride_; }

private:
    std::vector<ptr<vertex_attr>> attributes_;
    std::uint64_t stride_ = 0;
};

}  // namespace tov
