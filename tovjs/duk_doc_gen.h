// The documentation policy: the walk of a module run with tovjs::DukDocGen documents the script
// objects that the same walk builds under tovjs::DukModule, in the same order. It offers the same
// steps with the builder in place of the heap arguments:
//   Class<T, Constructor<A...>...> cls(name, builder)   pass 1: records T's script name
//                                                       pass 2: class header, members 3 deeper
//   cls.method<&f, &g, ...>(name)                       pass 2: one entry per overload
//   cls.property<&getter, &setter>(name)                pass 2: a property entry
//   cls.readOnlyProperty<&getter>(name)                 pass 2: the same entry
//   cls.enumProperty(name, "NAME", value, ...)          pass 1: records the values' type as
//                                                       "Class.name"; pass 2: the entry
//   (end of cls's scope)                                pass 2: the indent given back
//   registerFunction<&f, &g, ...>(name, builder)        pass 2: one entry per overload
//   registerFunction<iterable<&f>>(name, builder)       the same, its result an iterable
//   registerObject(name, value, builder)                pass 2: a data entry of the value's class
// The self, parameter and result types of every entry are the bound signatures that registration
// uses (bound_signature.h). A pass other than 1 and 2 records and writes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "tovjs/bound_signature.h"
#include "tovjs/duk_doc_builder.h"

namespace tovjs {
namespace detail {

// The entry of one overload, from what registration binds for it.
template <typename Bound>
using doc_entry = DukDocBuilder::AppendFunction<typename Bound::self, typename Bound::result, typename Bound::params>;

// The value type of an enumeration's members: the second item of NAME, value, ... pairs.
template <typename... Items>
using doc_enum_value_t = std::remove_cvref_t<std::tuple_element_t<1, std::tuple<Items...>>>;

// Pass 1 records a type under its script name; a type recorded before keeps its first name.
template <typename T>
void docRecordName(DukDocBuilder& builder, std::string name) {
    builder.typeNames.try_emplace(std::type_index(typeid(T)),
                                  DukDocBuilder::TypeName{builder.moduleName, std::move(name)});
}

}  // namespace detail

struct DukDocGen {
    template <typename T, typename... Constructors>
    class Class {
    public:
        Class(std::string_view name, DukDocBuilder& builder) : builder(builder), name(name) {
            if (builder.pass == 1) {
                detail::docRecordName<T>(builder, this->name);
            } else if (builder.pass == 2) {
                builder.appendCtors<T, Constructors...>(this->name);
                restoreIndent = builder.indent;
                builder.indent += 3;
                writing = true;
            }
        }

        Class(Class const&) = delete;
        Class& operator=(Class const&) = delete;

        // Gives back the members' indent, also when a member step threw.
        ~Class() {
            if (writing)
                builder.indent = restoreIndent;
        }

        template <auto... F>
        Class& method(std::string_view methodName) {
            if (builder.pass == 2) {
                std::string const entryName(methodName);
                bool first = true;
                ((detail::doc_entry<BoundMethod<F>>::run(entryName, first, builder), first = false), ...);
            }
            return *this;
        }

        template <auto Get, auto Set>
        Class& property(std::string_view propertyName) {
            return readOnlyProperty<Get>(propertyName);
        }

        // Scripts cannot assign it, but its entry is the same as a writable property's.
        template <auto Get>
        Class& readOnlyProperty(std::string_view propertyName) {
            if (builder.pass == 2)
                builder.appendProperty<T, typename BoundAccessor<Get>::value>(std::string(propertyName));
            return *this;
        }

        // Members as NAME, value pairs in declaration order.
        template <typename... Items>
        Class& enumProperty(std::string_view enumName, Items&&... items) {
            if (builder.pass == 1) {
                std::string qualified = name;
                qualified += '.';
                qualified += enumName;
                detail::docRecordName<detail::doc_enum_value_t<Items...>>(builder, std::move(qualified));
            } else if (builder.pass == 2) {
                builder.appendEnumProperty(std::string(enumName), std::forward<Items>(items)...);
            }
            return *this;
        }

        DukDocBuilder& builder;
        // A copy: the walk may name the class with a temporary.
        std::string name;

    private:
        bool writing = false;
        std::size_t restoreIndent = 0;
    };

    template <auto... F>
    static void registerFunction(std::string_view name, DukDocBuilder& builder) {
        if (builder.pass != 2)
            return;
        std::string const entryName(name);
        bool first = true;
        ((detail::doc_entry<BoundFunction<F>>::run(entryName, first, builder), first = false), ...);
    }

    // Only the value's type reaches the entry.
    template <typename V>
    static void registerObject(std::string_view name, V&& /*value*/, DukDocBuilder& builder) {
        if (builder.pass == 2)
            builder.appendObject<std::remove_cvref_t<V>>(std::string(name));
    }
};

}  // namespace tovjs
