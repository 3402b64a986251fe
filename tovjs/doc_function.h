// Documentation entries of bound methods and module functions: one entry per overload, with its
// doc-hash line, directive, ":noindex:" for every overload after the first, one ":param" line per
// argument and a ":rtype:" line unless the callable returns nothing.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tovjs/doc_output.h"
#include "tovjs/doc_type_traits.h"
#include "tovjs/duk_doc_builder.h"

namespace tovjs {

template <typename Self, typename Ret, typename... Args>
struct DukDocBuilder::AppendFunction<Self, Ret, std::tuple<Args...>> {
    static void run(std::string const& name, bool first, DukDocBuilder& builder) {
        constexpr char const* directive = std::is_void_v<Self> ? "js:function" : "js:method";
        constexpr std::size_t count = sizeof...(Args);

        builder.output += "\n\n";
        builder.appendHash(builder.functionHash<Self, Ret, Args...>(name));
        builder.append(std::string(".. ") + directive + ":: " + name + makeParamList(count));

        IndentGuard body(builder, 3);
        if (!first)
            builder.append(":noindex:");
        // A callable without arguments and result has no field list, so no empty line opens one.
        if constexpr (count > 0 || !std::is_void_v<Ret>) {
            builder.output += '\n';
            appendParams(builder, std::index_sequence_for<Args...>{});
            if constexpr (!std::is_void_v<Ret>) {
                if constexpr (detail::is_doc_primitive<Ret>)
                    builder.append(":rtype: " + builder.typeName<Ret>(true));
                else
                    builder.append(":rtype: " + builder.refTypeName<Ret>());
            }
        }
    }

private:
    template <std::size_t... I>
    static void appendParams(DukDocBuilder& builder, std::index_sequence<I...>) {
        (builder.appendParam<Args>(I), ...);
    }
};

}  // namespace tovjs
