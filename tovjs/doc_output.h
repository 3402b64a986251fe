// Line output of the documentation builder: indented lines, the doc-hash line that opens every
// entry, the full form of a registered type name, and the guard that restores the indent.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "tovjs/duk_doc_builder.h"

namespace tovjs {

// Writes the builder's output lines. append prefixes the current indent as spaces and ends each
// line with a line feed. IndentGuard raises that indent for a scope. appendHash turns a signature
// text into a SHA-1 hex line. fullName joins module and name with a dot.
inline std::string DukDocBuilder::TypeName::fullName() const {
    std::string full;
    full.reserve(module.size() + 1 + name.size());
    full += module;
    full += '.';
    full += name;
    return full;
}

class DukDocBuilder::IndentGuard {
public:
    IndentGuard(DukDocBuilder& builder, std::size_t step) : builder_(builder), saved_(builder.indent) {
        builder_.indent += step;
    }
    // Restoring the saved value, rather than subtracting the step, also undoes any indent change
    // made inside the guarded scope.
    ~IndentGuard() { builder_.indent = saved_; }

    IndentGuard(IndentGuard const&) = delete;
    IndentGuard& operator=(IndentGuard const&) = delete;

private:
    DukDocBuilder& builder_;
    std::size_t saved_;
};

template <typename... Parts>
void DukDocBuilder::append(Parts&&... parts) {
    output.append(indent, ' ');
    (output.append(std::forward<Parts>(parts)), ...);
    output += '\n';
}

inline void DukDocBuilder::appendHash(std::string const& signature) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest, or one whose length is not SHA-1's 20 bytes, throws before anything is
    // written.
    if (EVP_Digest(signature.data(), signature.size(), digest, &length, EVP_sha1(), nullptr) != 1 || length != 20)
        throw std::runtime_error("Failed to compute the SHA-1 digest of the signature text: " + signature);

    static constexpr char digits[] = "0123456789abcdef";
    std::string line = ".. doc-hash: ";
    // Each byte becomes two lowercase hex digits, high nibble first: 0x3a gives "3a", so 20 bytes
    // give 40 characters.
    for (unsigned int i = 0; i < length; ++i) {
        line += digits[digest[i] >> 4];
        line += digits[digest[i] & 0x0f];
    }
    append(std::move(line));
    output += '\n';
}

}  // namespace tovjs
