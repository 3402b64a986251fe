// Event objects that need more than their header.
#include "core/event.h"

namespace tov {

mouse_move::mouse_move(vec_t<unsigned int, 2> const& position, vec_t<int, 2> const& relativePosition)
    : position(make_ptr<vec_t<unsigned int, 2>>(position)),
      relativePosition(make_ptr<vec_t<int, 2>>(relativePosition)) {}

}  // namespace tov
