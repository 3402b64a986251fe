// Script display names of native types for the documentation: fixed words for booleans, numbers
// and strings, the registered "module.Name" of classes and enumerations, "TodoType" for types no
// module registered, and the ":js:class:" cross-reference form.
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

#include "tovjs/doc_type_traits.h"
#include "tovjs/duk_doc_builder.h"

namespace tovjs {

template <typename T>
std::string DukDocBuilder::typeName(bool full) const {
    using D = detail::doc_type_t<T>;
    if constexpr (std::is_same_v<D, bool>)
        return "Boolean";
    else if constexpr (std::is_arithmetic_v<D>)
        return "Number";
    else if constexpr (detail::is_doc_string<D>)
        return "String";
    else
        return typeNameImpl<D>(full);
}

template <typename T>
std::string DukDocBuilder::typeNameImpl(bool full) const {
    using D = detail::doc_type_t<T>;
    if constexpr (detail::doc_iterable<D>::value) {
        std::string element = typeName<typename detail::doc_iterable<D>::element>(full);
        return "Iterable[" + element + "]<" + element + ">";
    } else {
        auto found = typeNames.find(std::type_index(typeid(D)));
        if (found == typeNames.end())
            return "TodoType";
        return full ? found->second.fullName() : found->second.name;
    }
}

template <typename T>
std::string DukDocBuilder::refTypeName() const {
    return ":js:class:`" + typeNameImpl<T>(true) + "`";
}

}  // namespace tovjs
