// The CommonJS `require` of the script environment, installed on the Duktape API with the
// resolve/load hook contract of Node-style loaders:
//   resolve(id, parentId) -> resolved id (a string);
//   load(resolvedId, exports, module) -> the module's source text, or undefined when the hook has
//   filled module.exports itself.
// Each resolved id is loaded once: later requires return the cached module's exports. A module's
// source runs inside a function (exports, require, module, __filename, __dirname) compiled with
// the resolved id as its file name, so script errors name the module's file.
#pragma once

struct duk_hthread;
typedef struct duk_hthread duk_context;

namespace tovjs {

// Takes the hooks object {resolve, load} from the top of the value stack and defines the global
// `require`.
void initRequire(duk_context* ctx);

}  // namespace tovjs
