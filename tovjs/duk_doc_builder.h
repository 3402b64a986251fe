// The documentation builder: the record the host's documentation driver passes to every
// module's generateDoc, twice (pass 1 collects script type names, pass 2 writes entries).
// Its layout and allocations are shared by the host and every module.
//
// The record keeps its five public fields; its writing operations are member templates declared
// here and defined, one area per header, in the headers included at the end of this file:
//   doc_output.h     lines, the doc-hash line, TypeName::fullName, the indent guard
//   doc_type_name.h  script display names of native types and their cross-references
//                    (their compile-time classification in doc_type_traits.h)
//   doc_signature.h  placeholder parameter lists, ":param" lines, signature texts
//   doc_function.h   method and module-function entries (AppendFunction)
//   doc_enum.h       enumeration entries
//   doc_class.h      class headers, constructor, property and module-object entries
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

        // "module.name", the form every type position of the documentation uses.
        std::string fullName() const;
    };

    std::string moduleName;
    // Keys compare and hash by the type's name (libstdc++'s type_info), so one type seen from two
    // modules is one key. A key refers to the type information of the module that made it: the
    // modules stay loaded as long as the builder lives.
    std::unordered_map<std::type_index, TypeName> typeNames;
    std::string output;
    std::size_t indent = 0;
    int pass = 1;

    // Raises `indent` for the lines of one entry or class body and restores it on every path out.
    class IndentGuard;

    // One line: `indent` spaces, the parts, a line feed.
    template <typename... Parts>
    void append(Parts&&... parts);

    // The ".. doc-hash: " line with the SHA-1 of the signature text, then an empty line.
    void appendHash(std::string const& signature);

    // "Boolean", "Number", "String", the registered name (a tov::ptr<X> as X) or "TodoType".
    template <typename T>
    std::string typeName(bool full) const;

    // The registry lookup behind typeName (also the iterable form of duk::as_iterable<C>).
    template <typename T>
    std::string typeNameImpl(bool full) const;

    // ":js:class:`<full name>`".
    template <typename T>
    std::string refTypeName() const;

    // "(todoName0, todoName1, ...)".
    static std::string makeParamList(std::size_t count);

    // ":param <type> todoName<index>: Todo desc."
    template <typename T>
    void appendParam(std::size_t index);

    // "method: <Self> [<Ret> ]name(<Args>)", or with Self void "function: <module> [<Ret> ]name(<Args>)".
    template <typename Self, typename Ret, typename... Args>
    std::string functionHash(std::string const& name) const;

    // "ctor: <T>(<Args>)".
    template <typename T, typename... Args>
    std::string ctorHash() const;

    // Entry of one overload of a method (Self a class reference) or module function (Self void);
    // ArgsTuple is std::tuple<Args...>. Its only member is
    // static void run(std::string const& name, bool first, DukDocBuilder& builder).
    template <typename Self, typename Ret, typename ArgsTuple>
    struct AppendFunction;

    // Entry of one enumeration: its short name, then NAME, value pairs in declaration order.
    template <std::size_t N, typename E, typename... Rest>
    void appendEnumProperty(std::string const& enumName, char const (&name)[N], E&& value, Rest&&... rest);

    // The two lines of each member: ".. js:attribute:: Enum.NAME" and ":noindex:".
    template <std::size_t N, typename E, typename... Rest>
    void appendEnumValue(std::string const& enumName, char const (&name)[N], E&& value, Rest&&... rest);

    // The member list of an enumeration's signature text: "[NAME, value]" items joined by blanks.
    template <std::size_t N, typename E, typename... Rest>
    static std::string enumValueHash(char const (&name)[N], E&& value, Rest&&... rest);

    // Entry of one script constructor of class T; Ctor is tovjs::Constructor<A...>. Its only member
    // is static void run(std::string const& name, bool first, DukDocBuilder& builder).
    template <typename T, typename Ctor>
    struct AppendCtor;

    // A class header: the comment line naming the class, then one constructor entry per tag in
    // order (a class without constructors gets a bare class directive instead).
    template <typename T, typename... Ctors>
    void appendCtors(std::string const& name);

    // Entry of the property `name` of class C whose value has type T.
    template <typename C, typename T>
    void appendProperty(std::string const& name);

    // Entry of the module object `name`, a value of class T.
    template <typename T>
    void appendObject(std::string const& name);
};

}  // namespace tovjs

#include "tovjs/doc_class.h"
#include "tovjs/doc_enum.h"
#include "tovjs/doc_function.h"
#include "tovjs/doc_output.h"
#include "tovjs/doc_signature.h"
#include "tovjs/doc_type_name.h"
