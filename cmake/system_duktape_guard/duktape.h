// Stands in front of the system's duktape.h (Debian's duktape-dev) on every target's include path,
// behind the build's configured copy: a target that reaches this file would compile against the
// system's duk_config.h, which lacks the build's settings (C++ exceptions, the debugger).
#error "system duktape.h reached, without this build's configuration: link tovrajs-duktape[-dbg] or tovra-duk[-dbg]"
