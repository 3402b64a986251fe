// The script environment through the release host: the main loop and its stop rules, error texts,
// `require` of modules, project files and standard-library files, and the fatal lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

using namespace host_test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A project run by an isolated release host that has the "tovra-test" module (its `print` writes
// one line to standard output).
class Project : public ::testing::Test {
protected:
    void SetUp() override {
        host = isolatedHost(dir / "bin", false);
        installModule("alpha", false, dir / "bin", "tovrajs-alpha.so");
    }

    RunResult runMain(std::string const& script, std::map<std::string, std::optional<std::string>> env = {}) {
        writeProject(dir / "game", "var print = require('tovra-test').print;\n" + script);
        return run(host, {{"game"}, dir.path(), env});
    }

    // Standard error after the start-up lines and the module's own report, before its shut-down.
    static std::vector<std::string> scriptErrors(std::string const& err) {
        std::vector<std::string> result;
        for (auto const& line : lines(err))
            if (!line.starts_with("Working directory:") && !line.starts_with("Project directory:") &&
                !line.starts_with("Loading") && !line.ends_with(" tovra-test"))
                result.push_back(line);
        return result;
    }

    TempDir dir;
    std::filesystem::path host;
};

TEST_F(Project, LoopRunsUntilItReturnsExactlyFalse) {
    auto const result = runMain(R"(
        var results = [undefined, 0, null, '', 'x', true, false, 'never'];
        var calls = 0;
        function loop() { print('call ' + calls); return results[calls++]; }
    )");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "call 0\ncall 1\ncall 2\ncall 3\ncall 4\ncall 5\ncall 6\n");
}

TEST_F(Project, QuitStopsTheLoopAfterTheCurrentCall) {
    auto const inMain = runMain("__tovjs_quit(); print('main goes on'); function loop() { print('loop'); }");
    EXPECT_EQ(inMain.status, 0) << inMain.err;
    EXPECT_EQ(inMain.out, "main goes on\n");

    auto const inLoop = runMain(R"(
        var calls = 0;
        function loop() { if (++calls == 2) { __tovjs_quit(); print('rest of call ' + calls); } }
    )");
    EXPECT_EQ(inLoop.status, 0) << inLoop.err;
    EXPECT_EQ(inLoop.out, "rest of call 2\n");
}

TEST_F(Project, ErrorsInTheMainScriptArePrintedAndTheLoopStillStarts) {
    auto const result = runMain("function loop() { print('looping'); return false; }\n\nnull.x;\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "looping\n");
    auto const errors = scriptErrors(result.err);
    ASSERT_EQ(errors.size(), 1u) << result.err;
    // The file name is the main script as "setup.json" names it.
    EXPECT_THAT(errors[0], ::testing::StartsWith("main.js(4): TypeError: "));
}

TEST_F(Project, SyntaxErrorInTheMainScriptLeavesNoLoop) {
    auto const result = runMain("function loop() {\n");
    EXPECT_EQ(result.status, 1);
    auto const errors = scriptErrors(result.err);
    ASSERT_EQ(errors.size(), 2u) << result.err;
    EXPECT_THAT(errors[0], HasSubstr("SyntaxError: "));
    EXPECT_EQ(errors[1], "Fatal error: loop() function not found.");
}

TEST_F(Project, ErrorTextsUseADashForWhatCannotBeRead) {
    struct Case {
        std::string thrown;
        std::string text;
    };
    std::vector<Case> cases = {
        {"new RangeError('too far')", "main.js(3): RangeError: too far"},
        {"'a string'", "-(-): -: -"},
        {"42", "-(-): -: -"},
        {"null", "-(-): -: -"},
        {"undefined", "-(-): -: -"},
        {"{name: 'Custom', message: 'plain object'}", "-(-): Custom: plain object"},
        {"{name: 7, message: {}, fileName: null, lineNumber: 'x'}", "-(0): -: -"},
        {"{fileName: 'f.js', lineNumber: 12.7, message: 'm'}", "f.js(12): -: m"},
        {"{get name() { throw new Error('getter'); }, message: 'still read'}", "-(-): -: still read"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.thrown);
        auto const result = runMain("function loop() {\n throw " + c.thrown + ";\n}");
        EXPECT_EQ(result.status, 1);
        auto const errors = scriptErrors(result.err);
        ASSERT_EQ(errors.size(), 1u) << result.err;
        EXPECT_EQ(errors[0], "Fatal error: " + c.text);
    }
}

// The main script's name, read from "setup.json" as UTF-8, reaches scripts in the engine's form (a
// character above U+FFFF as a surrogate pair); error lines give script texts back as UTF-8.
TEST_F(Project, TextCrossesAsUtf8BothWays) {
    std::string const name = "m\xC3\xA9\xF0\x9F\x98\x80.js";
    writeFile(dir / "game" / "setup.json", "{\"main\": \"" + name + "\"}");
    writeFile(dir / "game" / name,
              "var print = require('tovra-test').print;\n"
              "print(new Error().fileName === 'm\\u00e9\\ud83d\\ude00.js');\n"
              "function loop() { throw new Error('\\ud83d\\ude00'); }\n");
    auto const result = run(host, {{"game"}, dir.path(), {}});
    EXPECT_EQ(result.out, "true\n");
    auto const errors = scriptErrors(result.err);
    ASSERT_EQ(errors.size(), 1u) << result.err;
    EXPECT_EQ(errors[0], "Fatal error: " + name + "(3): Error: \xF0\x9F\x98\x80");
}

TEST_F(Project, LoopThatIsNotCallableIsFatal) {
    auto const result = runMain("var loop = 5;");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("Fatal error: -(-): TypeError: ")) << result.err;
}

TEST_F(Project, FatalLineComesAfterTheHeapAndTheModulesAreGone) {
    auto const result =
        runMain("var thing = require('tovra-test').thing;\nfunction loop() { throw new Error('boom'); }");
    EXPECT_EQ(result.status, 1);
    auto const all = lines(result.err);
    ASSERT_GE(all.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(all.end() - 3, all.end()),
                ElementsAre("finalized tovra-test", "unloaded tovra-test", "Fatal error: main.js(3): Error: boom"));
}

TEST_F(Project, MissingMainScriptIsFatal) {
    writeProject(dir / "game", "");
    writeFile(dir / "game" / "setup.json", R"({"main": "nothere.js"})");
    auto const result = run(host, {{"game"}, dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, EndsWith("Fatal error: Failed to open file: game/nothere.js\n"));
}

TEST_F(Project, MainNamingADirectoryIsFatal) {
    writeProject(dir / "game", "");
    std::filesystem::create_directories(dir / "game" / "levels");
    writeFile(dir / "game" / "setup.json", R"({"main": "levels"})");
    auto const result = run(host, {{"game"}, dir.path(), {}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, EndsWith("Fatal error: Failed to open file: game/levels\n"));
}

TEST_F(Project, RequireReturnsTheRegisteredExportsOfAModule) {
    auto const result = runMain(R"(
        var a = require('tovra-test'), b = require('tovra-test');
        print(a === b);
        print(a.answer());
        print(a.projectDirectory);
        print(typeof tov_module_cache + ' ' + typeof tov_tovrajs + ' ' +
              Object.getOwnPropertyNames(this).filter(function (k) { return k.indexOf('tov_') >= 0; }).length);
        try { a.fail(); } catch (e) { print(e.name + ': ' + e.message); }
        function loop() { return false; }
    )");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(
        lines(result.out),
        ElementsAre("true", "42", "game", "undefined undefined 0",
                    "TypeError: caught invalid c++ std::exception 'native failure' (perhaps thrown by user code)"));
}

TEST_F(Project, RequireOfProjectFilesRunsEachOnceWithoutAddingAnExtension) {
    writeFile(dir / "game" / "lib" / "counter.js", "var count = 0; exports.next = function () { return ++count; };\n");
    writeFile(dir / "game" / "lib" / "replace.js", "module.exports = function () { return module.id; };\n");
    writeFile(dir / "game" / "lib" / "inner.js", "exports.value = require('lib/counter.js').next();\n");
    writeFile(dir / "game" / "toString", "exports.odd = 'named like an Object method';\n");
    writeFile(dir / "game" / "lib" / "broken.js", "exports.a = 1;\n\nundefinedFunction();\n");
    auto const run2 = runMain(R"(
        var counter = require('lib/counter.js');
        print(counter.next() + ' ' + require('lib/counter.js').next() + ' ' + require('lib/inner.js').value);
        print(require('lib/replace.js')());
        print(require('./lib/counter.js') === counter);
        print(require('toString').odd);
        try { require('lib/counter'); } catch (e) { print(e.fileName + '(' + e.lineNumber + '): ' + e); }
        for (var i = 0; i < 2; i++)
            try { require('lib/broken.js'); } catch (e) { print(e.fileName + '(' + e.lineNumber + '): ' + e.name); }
        try { require(5); } catch (e) { print(e.name); }
        function loop() { return false; }
    )");
    EXPECT_EQ(run2.status, 0) << run2.err;
    EXPECT_THAT(lines(run2.out),
                ElementsAre("1 2 3", "lib/replace.js", "false", "named like an Object method",
                            "main.js(8): Error: Failed to open file: game/lib/counter",
                            // a module that failed is not cached: it runs again and fails again
                            "lib/broken.js(3): ReferenceError", "lib/broken.js(3): ReferenceError", "TypeError"));
}

TEST_F(Project, MissingFileRequiredByAModuleNamesTheModulesLine) {
    writeFile(dir / "game" / "lib" / "needs.js", "exports.a = 1;\nrequire('lib/absent.js');\n");
    auto const result = runMain(R"(
        try { require('lib/needs.js'); } catch (e) { print(e.fileName + '(' + e.lineNumber + '): ' + e.message); }
        function loop() { return false; }
    )");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "lib/needs.js(2): Failed to open file: game/lib/absent.js\n");
}

// Destroying the heap runs the finalizers of every remaining object; those may still use require,
// project files and __tovjs_quit. The project path is long, so that the file system's root lives
// in its own allocation (a freed one shows under AddressSanitizer).
TEST_F(Project, FinalizersAtShutDownStillFindTheEnvironment) {
    auto const project = dir / "a-project-directory-with-a-long-name";
    writeProject(project, R"(
        var print = require('tovra-test').print;
        var keep = {};
        Duktape.fin(keep, function () {
            print(require('./other.js').text);
            try { require('./absent.js'); } catch (e) { print(e.message.indexOf('Failed to open file: ') === 0); }
            __tovjs_quit();
        });
        function loop() { return false; }
    )");
    writeFile(project / "other.js", "exports.text = 'other loaded';\n");
    auto const result = run(host, {{project.string()}, dir.path(), {}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "other loaded\ntrue\n");
}

// The engine runs finalizers on the heap's own thread, which cannot run while it has resumed a
// coroutine: scripts must run on another thread, so that objects dying inside a coroutine that the
// main script or loop() resumed are finalized, in both flavours.
TEST_F(Project, ObjectsDroppedInCoroutinesAreFinalized) {
    std::string const script = R"(
        var finalized = 0;
        function dropInCoroutines() {
            for (var i = 0; i < 10; i++)
                Duktape.Thread.resume(new Duktape.Thread(function () {
                    Duktape.fin({}, function () { finalized++; });
                }));
            Duktape.gc();
            print(finalized);
        }
        dropInCoroutines();
        function loop() { dropInCoroutines(); return false; }
    )";
    auto const release = runMain(script);
    EXPECT_EQ(release.status, 0) << release.err;
    EXPECT_THAT(lines(release.out), ElementsAre("10", "20"));

    auto const debugHost = isolatedHost(dir / "bin-dbg", true);
    installModule("alpha", true, dir / "bin-dbg", moduleFileName("alpha", true));
    auto const debug = runDebugHost(debugHost, {{"game"}, dir.path(), {}});
    EXPECT_EQ(debug.status, 0) << debug.err;
    EXPECT_THAT(lines(debug.out), ElementsAre(::testing::StartsWith("Debugger waiting"), "10", "20"));
}

// A module's body runs inside require, a native call: a finalizer that comes due there waits for it
// to return. When require fails, the finalizer runs before the next loop() (or at the next native
// call's return); in either case once.
// A module's body is script code like the main script: an object it drops is finalized there, also
// in a module that then fails.
TEST_F(Project, FinalizersRunInAModulesBody) {
    writeFile(dir / "game" / "drops.js",
              "dropped = undefined;\nexports.ran = ran;\nthrow new Error('after dropping: ' + ran);\n");
    auto const result = runMain(R"(
        var ran = 0, dropped = {}, loops = 0;
        Duktape.fin(dropped, function () { ran++; });
        try { require('drops.js'); } catch (e) { print(e.message + ', then ' + ran); }
        function loop() { print('loop ' + loops + ': ' + ran); return ++loops < 2; }
    )");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(lines(result.out), ElementsAre("after dropping: 1, then 1", "loop 0: 1", "loop 1: 1"));
}

TEST_F(Project, RequireOfStandardLibraryFilesReadsFromTheCurrentDirectory) {
    writeFile(dir / "std" / "greeting.js", "exports.text = 'from std';\n");
    writeFile(dir / "other" / "greeting.js", "exports.text = 'from other';\n");
    writeFile(dir / "game" / "std" / "greeting.js", "exports.text = 'from the project';\n");
    std::string const script = "print(require('tovra/std/greeting.js').text); function loop() { return false; }";
    auto const byDefault = runMain(script);
    EXPECT_EQ(byDefault.out, "from std\n") << byDefault.err;
    auto const fromVariable = runMain(script, {{"TOVJS_STD_LIB_PATH", (dir / "other").string()}});
    EXPECT_EQ(fromVariable.out, "from other\n") << fromVariable.err;
}

}  // namespace
