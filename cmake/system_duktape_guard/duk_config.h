// Stands in front of the system's duk_config.h on every target's include path, behind the build's
// configured copy: the system's lacks the build's settings (C++ exceptions, the debugger).
#error "system duk_config.h reached, without this build's configuration: link tovrajs-duktape[-dbg] or tovra-duk[-dbg]"
