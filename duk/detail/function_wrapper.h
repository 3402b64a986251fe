// Function wrappers and overload dispatch: every native callable given to scripts (method, free
// function, constructor, property getter or setter) reaches the engine through these templates.
// A candidate fits when the argument count equals its parameter count exactly (for a method or an
// accessor `this` is argument 0) and every argument passes its strict check; only then are the
// arguments fetched, from the last to the first, and the callable called. Overload sets try their
// candidates in declaration order; no fit raises the TypeError "No matching function overload
// found." with the calling script's file and line. Accessors return DUK_RET_TYPE_ERROR instead.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "duk/detail/records_in_use.h"
#include "duk/detail/script_exception.h"
#include "duk/detail/type_traits.h"

namespace duk {

// A callable and its script-visible signature: R (C::*)(A...) [const] or R (*)(A...).
template <auto F, typename Sig>
struct function_descriptor {
    static constexpr auto func = F;
    using signature = Sig;
};

namespace detail {

// Parameter list of a signature as the script sees it: `this` first for a member signature.
template <typename Sig>
struct signature_traits;

template <typename R, typename... A>
struct signature_traits<R (*)(A...)> {
    using result = R;
    using params = std::tuple<A...>;
    static constexpr bool member = false;
};
template <typename R, typename... A>
struct signature_traits<R (*)(A...) noexcept> : signature_traits<R (*)(A...)> {};

template <typename R, typename C, typename... A>
struct signature_traits<R (C::*)(A...)> {
    using result = R;
    using params = std::tuple<C&, A...>;
    static constexpr bool member = true;
};
template <typename R, typename C, typename... A>
struct signature_traits<R (C::*)(A...) const> {
    using result = R;
    using params = std::tuple<C const&, A...>;
    static constexpr bool member = true;
};
template <typename R, typename C, typename... A>
struct signature_traits<R (C::*)(A...) noexcept> : signature_traits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct signature_traits<R (C::*)(A...) const noexcept> : signature_traits<R (C::*)(A...) const> {};

// The state of one native call shared by the candidates of an overload set: whether `this` has
// been pushed, and the records found so far. `this` is pushed once for a set of methods, above the
// arguments (which then need not move), and popped again only when the set fails or a function
// candidate follows. Parameter k of a candidate is at stack index `position(k)`: for a member or
// accessor signature `this` is parameter 0 and the arguments follow it.
class call_state {
public:
    explicit call_state(duk_hthread* ctx) : ctx(ctx), cache(ctx), top(duk_get_top(ctx)) {}

    void want_this(bool wanted) {
        if (wanted == this_pushed)
            return;
        if (wanted) {
            duk_push_this(ctx);
            ++top;
        } else {
            duk_pop(ctx);
            --top;
            cache.forget(top);
        }
        this_pushed = wanted;
    }

    duk_idx_t position(std::size_t parameter) const noexcept {
        auto const k = static_cast<duk_idx_t>(parameter);
        if (!this_pushed)
            return k;
        return k == 0 ? top - 1 : k - 1;
    }

    duk_hthread* const ctx;
    record_cache cache;
    duk_idx_t top;

private:
    bool this_pushed = false;
};

template <typename Sig, typename Seq, bool accessor>
struct FunctionWrapper;

template <typename Sig, std::size_t... I, bool accessor>
struct FunctionWrapper<Sig, std::index_sequence<I...>, accessor> {
    using traits = signature_traits<Sig>;
    using params = typename traits::params;
    using result = typename traits::result;
    static constexpr std::size_t arity = std::tuple_size_v<params>;
    static_assert(sizeof...(I) == arity, "the index sequence must cover every parameter");
    static constexpr bool takes_this = traits::member || accessor;

    template <std::size_t K>
    using param = std::tuple_element_t<K, params>;

    template <std::size_t K>
    static constexpr bool reads = reads_record<std::remove_cvref_t<param<K>>>;

    // The parameters whose native record the argument checks found (`this` among them): class
    // references into a record, and handles, which the fetch copies from the record it found.
    static constexpr std::size_t listed = (std::size_t{reads<I>} + ... + 0);
    static constexpr std::array<std::size_t, listed> listed_params = [] {
        std::array<std::size_t, listed> positions{};
        std::size_t n = 0;
        ((reads<I> ? (void)(positions[n++] = I) : (void)0), ...);
        return positions;
    }();

    // Lists the records that the checks found for the rest of the call.
    template <std::size_t... B>
    static in_use_scope<listed> list_records(call_state& st, std::index_sequence<B...>) {
        return in_use_scope<listed>(st.ctx, st.cache.at(st.position(listed_params[B]))...);
    }

    // One attempt within a call: DUK_RET_TYPE_ERROR when the arguments do not fit (nothing fetched).
    // Kept inside the native function of its overload set, which the compiler otherwise declines
    // once the call has a scope to unwind.
    template <typename F>
    [[gnu::always_inline]] static duk_ret_t attempt(call_state& st, F const& f) {
        st.want_this(takes_this);
        if (st.top != static_cast<duk_idx_t>(arity))
            return DUK_RET_TYPE_ERROR;
        if (!(conversion<std::remove_cvref_t<param<I>>, type_traits_options{}>::check(st.cache, st.position(I)) && ...))
            return DUK_RET_TYPE_ERROR;
        if constexpr (listed > 0) {
            // Any engine allocation from here on (a sequence argument's handle, the result's record
            // and object, the script code a sequence runs, an error's text) may run script
            // finalizers, which may finalize or collect an object whose value the call holds by
            // reference, or whose record the cache holds for a fetch still to come (arguments are
            // fetched from the last, a sequence among them): the records the checks found are
            // listed for the call, so their destruction waits until it returns.
            in_use_scope<listed> const scope = list_records(st, std::make_index_sequence<listed>());
            return fetch_and_call<arity>(st, f);
        } else {
            return fetch_and_call<arity>(st, f);
        }
    }

    // The wrapper on its own: tries the signature against the current call. On a mismatch the stack
    // holds the arguments as received (for an accessor, without the key argument).
    template <typename F>
    static duk_ret_t run(duk_hthread* ctx, F&& f) {
        // The engine passes the property key last; an accessor function that a script calls
        // itself may get no argument at all, which fits no accessor.
        if constexpr (accessor) {
            if (duk_get_top(ctx) == 0)
                return DUK_RET_TYPE_ERROR;
            duk_pop(ctx);
        }
        call_state st(ctx);
        duk_ret_t r = attempt(st, f);
        if (r < 0)
            st.want_this(false);
        return r;
    }

private:
    // Fetches parameter K-1, keeps it alive in this frame and goes on with the earlier ones; the
    // innermost level calls f and pushes the result while every fetched value still lives.
    template <std::size_t K, typename F, typename... Done>
    static duk_ret_t fetch_and_call(call_state& st, F const& f, Done&&... done) {
        if constexpr (K == 0) {
            if constexpr (std::is_void_v<result>) {
                std::invoke(f, std::forward<Done>(done)...);
                return 0;
            } else {
                decltype(auto) r = std::invoke(f, std::forward<Done>(done)...);
                type_traits<result>::push(st.ctx, std::forward<decltype(r)>(r));
                return 1;
            }
        } else {
            using P = param<K - 1>;
            auto held = conversion<std::remove_cvref_t<P>, type_traits_options{}>::fetch(st.cache, st.position(K - 1));
            return fetch_and_call<K - 1>(st, f, pass<P>(held), std::forward<Done>(done)...);
        }
    }
};

template <typename Sig, bool accessor>
using function_wrapper_for =
    FunctionWrapper<Sig, std::make_index_sequence<std::tuple_size_v<typename signature_traits<Sig>::params>>, accessor>;

// The native function of an overload set: candidates in declaration order, the first that fits is
// called. Pushed with DUK_VARARGS.
template <typename... D>
duk_ret_t overloadedFunctionWrapper(duk_context* ctx) {
    return guarded_call(ctx, [ctx]() -> duk_ret_t {
        call_state st(ctx);
        duk_ret_t r = DUK_RET_TYPE_ERROR;
        (void)(((r = function_wrapper_for<typename D::signature, false>::attempt(st, D::func)) >= 0) || ...);
        if (r >= 0)
            return r;
        st.want_this(false);
        throw caller_type_error{"No matching function overload found."};
    });
}

// The native function of one property getter or setter (pushed with DUK_VARARGS). The engine
// passes the property key last; it is dropped and `this` becomes argument 0. A mismatch returns
// DUK_RET_TYPE_ERROR, from which the engine raises its own TypeError.
template <typename D, bool accessor>
struct FunctionSignatureWrapper {
    static duk_ret_t run(duk_context* ctx) {
        return guarded_call(ctx, [ctx]() -> duk_ret_t {
            return function_wrapper_for<typename D::signature, accessor>::run(ctx, D::func);
        });
    }
};

// Data-member accessors: a reference to the member, and assignment of it (for a handle member the
// handle's copy assignment, which keeps the object when it is given itself).
template <typename P>
struct member_pointer;
template <typename C, typename M>
struct member_pointer<M C::*> {
    using class_type = C;
    using member_type = M;
};

template <auto P>
typename member_pointer<decltype(P)>::member_type& prop_getter(
    typename member_pointer<decltype(P)>::class_type& object) {
    return object.*P;
}

template <auto P>
void prop_setter(typename member_pointer<decltype(P)>::class_type& object,
                 typename member_pointer<decltype(P)>::member_type const& value) {
    object.*P = value;
}

}  // namespace detail
}  // namespace duk
