// The registration policy: the walk of a module run with tovjs::DukModule builds the script
// objects of its vocabulary on the exports object of a script heap.
//
// The walk speaks to a policy through these operations (a documentation policy offers the same
// ones with its own arguments in place of `ctx, index`):
//   Class<T, Constructor<A...>...> cls(name, ctx, index)   starts a class: constructor and prototype
//   cls.method<&f, &g, ...>(name)                           a method: an overload set over f, g, ...
//   cls.property<&getter, &setter>(name)                    a read/write accessor property
//   cls.readOnlyProperty<&getter>(name)                     a getter-only accessor property
//   cls.enumProperty(name, "NAME", value, ...)              an enumeration table on the constructor
//   (end of cls's scope)                                    finishes the class
//   registerFunction<&f, &g, ...>(name, ctx, index)         a module function: an overload set
//   registerFunction<iterable<&f>>(name, ctx, index)        a module function with an iterable result
//   registerObject(name, value, ctx, index)                 a module object holding the value
// A bound method is a member function of T or a function whose first parameter is a reference to
// T; either way the script's `this` is that object. Getters and setters follow the same rule.
// What scripts see of each bound callable is given by tovjs/bound_signature.h.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <duktape.h>

#include "core/ptr.h"
#include "duk/class_traits.h"
#include "duk/detail/function_wrapper.h"
#include "duk/detail/object_creation.h"
#include "duk/detail/type_traits.h"
#include "duk/enum.h"
#include "duk/iterable.h"
#include "duk/optional.h"
#include "tovjs/bound_signature.h"

namespace tovjs {
namespace detail {

// The binding layer's descriptor of one bound callable.
template <typename Bound>
using descriptor = duk::function_descriptor<Bound::func, typename Bound::signature>;

}  // namespace detail

struct DukModule {
    template <typename T, typename... Constructors>
    class Class {
    public:
        // Pushes the constructor function (a plain object when the class has no constructor) and the
        // prototype above the exports object at `index`.
        Class(std::string_view name, duk_hthread*& ctx, int index) : ctx(ctx), index(index), name(name) {
            if constexpr (sizeof...(Constructors) > 0)
                duk_push_c_function(
                    ctx,
                    duk::detail::overloadedFunctionWrapper<detail::descriptor<BoundConstructor<T, Constructors>>...>,
                    DUK_VARARGS);
            else
                duk_push_object(ctx);
            duk_push_object(ctx);
            top = duk_get_top(ctx);
        }

        Class(Class const&) = delete;
        Class& operator=(Class const&) = delete;

        // Finishes the class, also when a member step threw: the prototype gets the record
        // finalizer and goes into the class's holder and onto the constructor, the constructor
        // into the exports object.
        ~Class() {
            // A member step that threw may have left its own pushes above the prototype.
            duk_set_top(ctx, top);
            duk::detail::register_class_prototype<T>(ctx, -1);
            duk_put_prop_string(ctx, -2, "prototype");
            duk_put_prop_lstring(ctx, index - 1, name.data(), name.size());
        }

        template <auto... F>
        Class& method(std::string_view methodName) {
            duk_push_c_function(ctx, duk::detail::overloadedFunctionWrapper<detail::descriptor<BoundMethod<F>>...>,
                                DUK_VARARGS);
            duk_put_prop_lstring(ctx, -2, methodName.data(), methodName.size());
            return *this;
        }

        template <auto Get, auto Set>
        Class& property(std::string_view propertyName) {
            duk_push_lstring(ctx, propertyName.data(), propertyName.size());
            duk_push_c_function(
                ctx, duk::detail::FunctionSignatureWrapper<detail::descriptor<BoundAccessor<Get>>, true>::run,
                DUK_VARARGS);
            duk_push_c_function(
                ctx, duk::detail::FunctionSignatureWrapper<detail::descriptor<BoundAccessor<Set>>, true>::run,
                DUK_VARARGS);
            duk_def_prop(ctx, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER);
            return *this;
        }

        template <auto Get>
        Class& readOnlyProperty(std::string_view propertyName) {
            duk_push_lstring(ctx, propertyName.data(), propertyName.size());
            duk_push_c_function(
                ctx, duk::detail::FunctionSignatureWrapper<detail::descriptor<BoundAccessor<Get>>, true>::run,
                DUK_VARARGS);
            duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER);
            return *this;
        }

        // Members as NAME, value pairs in declaration order.
        template <typename... Items>
        Class& enumProperty(std::string_view enumName, Items&&... items) {
            duk::def_prop_enum(ctx, -2, enumName, std::forward<Items>(items)...);
            return *this;
        }

        duk_hthread* ctx;
        int index;
        std::string_view name;

    private:
        duk_idx_t top = 0;
    };

    template <auto... F>
    static void registerFunction(std::string_view name, duk_hthread*& ctx, int index) {
        duk_push_c_function(ctx, duk::detail::overloadedFunctionWrapper<detail::descriptor<BoundFunction<F>>...>,
                            DUK_VARARGS);
        duk_put_prop_lstring(ctx, index - 1, name.data(), name.size());
    }

    // A module object that owns its value (held by value, with the value's class prototype).
    template <typename V>
    static void registerObject(std::string_view name, V&& value, duk_hthread*& ctx, int index) {
        duk::detail::type_traits<std::remove_cvref_t<V>>::push(ctx, std::forward<V>(value), nullptr);
        duk_put_prop_lstring(ctx, index - 1, name.data(), name.size());
    }
};

}  // namespace tovjs
