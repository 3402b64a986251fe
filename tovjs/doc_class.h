// Documentation entries of a bound class and of module objects: the class header (a comment line
// naming the class and one "js:class" entry per script constructor), property entries and the
// "js:data" entry of an object that a module exports.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "tovjs/constructor.h"
#include "tovjs/doc_output.h"
#include "tovjs/doc_type_traits.h"
#include "tovjs/duk_doc_builder.h"

namespace tovjs {

namespace detail {

// ":type: " text of a value type: the plain display name of a number, boolean or string, the
// cross-reference of anything else.
template <typename T>
std::string docFieldType(DukDocBuilder const& builder) {
    if constexpr (is_doc_primitive<T>)
        return builder.typeName<T>(true);
    else
        return builder.refTypeName<T>();
}

}  // namespace detail

template <typename T, typename... A>
struct DukDocBuilder::AppendCtor<T, Constructor<A...>> {
    static void run(std::string const& name, bool first, DukDocBuilder& builder) {
        constexpr std::size_t count = sizeof...(A);

        builder.output += "\n\n";
        builder.appendHash(builder.ctorHash<T, A...>());
        builder.append(".. js:class:: " + name + makeParamList(count));

        // A constructor without parameters ends at its directive; a later one still keeps its
        // repeated class description out of the index.
        if constexpr (count == 0) {
            if (!first) {
                IndentGuard options(builder, 3);
                builder.append(":noindex:");
            }
        } else {
            IndentGuard fields(builder, 3);
            if (!first)
                builder.append(":noindex:");
            builder.output += '\n';
            appendParams(builder, std::index_sequence_for<A...>{});
        }
    }

private:
    template <std::size_t... I>
    static void appendParams(DukDocBuilder& builder, std::index_sequence<I...>) {
        (builder.appendParam<A>(I), ...);
    }
};

template <typename T, typename... Ctors>
void DukDocBuilder::appendCtors(std::string const& name) {
    output += "\n\n";
    append(".. " + name);
    if constexpr (sizeof...(Ctors) == 0) {
        // The comment line alone would swallow the indented members that follow it; a class that
        // scripts cannot construct is still described, without parameters and without a hash.
        append(".. js:class:: " + name);
    } else {
        bool first = true;
        ((AppendCtor<T, Ctors>::run(name, first, *this), first = false), ...);
    }
}

template <typename C, typename T>
void DukDocBuilder::appendProperty(std::string const& name) {
    output += "\n\n";
    appendHash("property: " + typeNameImpl<C>(true) + " " + typeName<T>(true) + " " + name);
    append(".. js:attribute:: " + name);
    output += '\n';
    append("   :type: " + detail::docFieldType<T>(*this));
}

template <typename T>
void DukDocBuilder::appendObject(std::string const& name) {
    output += "\n\n";
    appendHash("object: " + moduleName + " " + typeNameImpl<T>(true) + " " + name);
    append(".. js:data:: " + name);
    output += '\n';
    append("   :type: " + refTypeName<T>());
}

}  // namespace tovjs
