// Parameters and signature texts of the documentation: the placeholder parameter list of a
// directive line, the ":param" line of one parameter, and the one-line signature texts whose
// SHA-1 heads the entries of methods, module functions and constructors.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

#include "tovjs/duk_doc_builder.h"

namespace tovjs {

namespace detail {

// "A, B, C": the full display names of the types in declaration order.
template <typename... Args>
std::string docTypeList(DukDocBuilder const& builder) {
    std::string list;
    ((list += builder.typeName<Args>(true), list += ", "), ...);
    if (!list.empty())
        list.resize(list.size() - 2);
    return list;
}

}  // namespace detail

inline std::string DukDocBuilder::makeParamList(std::size_t count) {
    std::string list = "(";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            list += ", ";
        list += "todoName";
        list += std::to_string(i);
    }
    list += ")";
    return list;
}

template <typename T>
void DukDocBuilder::appendParam(std::size_t index) {
    append(":param " + typeName<T>(true) + " todoName" + std::to_string(index) + ": Todo desc.");
}

template <typename Self, typename Ret, typename... Args>
std::string DukDocBuilder::functionHash(std::string const& name) const {
    std::string text;
    if constexpr (std::is_void_v<Self>)
        text = "function: " + moduleName;
    else
        text = "method: " + typeName<Self>(true);
    text += ' ';
    if constexpr (!std::is_void_v<Ret>) {
        text += typeName<Ret>(true);
        text += ' ';
    }
    text += name;
    text += '(';
    text += detail::docTypeList<Args...>(*this);
    text += ')';
    return text;
}

template <typename T, typename... Args>
std::string DukDocBuilder::ctorHash() const {
    // The class is always its registered name, even where its type would display as a fixed word.
    return "ctor: " + typeNameImpl<T>(true) + "(" + detail::docTypeList<Args...>(*this) + ")";
}

}  // namespace tovjs
