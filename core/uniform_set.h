// Uniform values by name, shared through handles so that a draw uploads the object's content at
// draw time, not at the time it was set.
#pragma once

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/error.h"
#include "core/mat.h"
#include "core/ptr.h"
#include "core/texture.h"
#include "core/vec.h"

namespace tov {

using uniform_value =
    std::variant<float, ptr<vec_t<float, 2>>, ptr<vec_t<float, 3>>, ptr<vec_t<float, 4>>, ptr<mat_t<float, 2, 2>>,
                 ptr<mat_t<float, 3, 3>>, ptr<mat_t<float, 4, 4>>, ptr<texture>>;

class TOV_API uniform_set {
public:
    uniform_set() = default;
    // Of two pairs with the same name, the first one wins.
    uniform_set(std::initializer_list<std::pair<std::string, uniform_value>> values);

    // Stores a copy of the value, replacing any earlier value of that name.
    void set(std::string const& name, uniform_value const& value);
    // Removes the name; an absent name is ignored.
    void unset(std::string const& name);

    std::unordered_map<std::string, uniform_value> const& values() const noexcept { return values_; }

private:
    std::unordered_map<std::string, uniform_value> values_;
};

}  // namespace tov
