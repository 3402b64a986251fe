// Building a vertex layout.
#include "core/vertex_attr_list.h"

namespace tov {

vertex_attr_list::vertex_attr_list(std::initializer_list<ptr<vertex_attr>> attributes) {
    // The list order fixes each attribute's place in the vertex.
    for (auto const& attribute : attributes)
        push(*attribute);
}

void vertex_attr_list::push(vertex_attr const& attribute) {
    auto info = vertex_attr::typeToTypeInfo(attribute.attr_type());
    attributes_.push_back(make_ptr<vertex_attr>(attribute));
    // This adds the attribute's bytes in one vertex: VEC3 adds 4*3*1 = 12, and MAT4 adds 4*4*4 =
    // 64.
    stride_ += info.component_size * info.components * std::uint64_t(info.locations);
}

}  // namespace tov
