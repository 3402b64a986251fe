// The documentation builder: the record the host's documentation driver passes to every
// module's generateDoc, twice (pass 1 collects script type names, pass 2 writes entries).
// Its layout and allocations are shared by the host and every module.
#pragma once

#include <cstddef>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace tovjs {

struct DukDocBuilder {
    struct TypeName {
        std::string module;
        std::string name;
    };

    std::string moduleName;
    std::unordered_map<std::type_index, TypeName> typeNames;
    std::string output;
    std::size_t indent = 0;
    int pass = 1;
};

} // namespace tovjs
