// Uniform set storage.
#include "core/uniform_set.h"

namespace tov {

uniform_set::uniform_set(std::initializer_list<std::pair<std::string, uniform_value>> values) {
    // emplace skips a name already stored, so {{"k", 1.0f}, {"k", 2.0f}} keeps 1.0f.
    for (auto const& [name, value] : values)
        values_.emplace(name, value);
}

// insert_or_assign, unlike the constructor's emplace, overwrites an existing entry.
void uniform_set::set(std::string const& name, uniform_value const& value) { values_.insert_or_assign(name, value); }

void uniform_set::unset(std::string const& name) { values_.erase(name); }

}  // namespace tov
