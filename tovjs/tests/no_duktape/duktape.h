// On the include path of the bound-signature test ahead of every other directory: the signature
// header and what it includes must compile without Duktape.
#error "tovjs/bound_signature.h reached duktape.h: it must stay free of Duktape's headers"
