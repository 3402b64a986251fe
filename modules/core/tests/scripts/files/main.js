// Files, directories and images through the module object `fs` and LocalFileSystem. The test
// driver runs this suite on a fresh copy of its directory, so files may be written here.
var t = require("../harness.js");
var core = t.core;
var NO_MATCH = "No matching function overload found.";

t.test("fs is a LocalFileSystem rooted at the project", function () {
    t.eq(Object.getPrototypeOf(core.fs), core.LocalFileSystem.prototype);
    t.ok(core.fs instanceof core.LocalFileSystem, "instanceof");
    t.eq([core.fs.isFile("main.js"), core.fs.isDirectory("main.js")], [true, false]);
    t.eq([core.fs.isFile("data"), core.fs.isDirectory("data")], [false, true]);
    t.eq([core.fs.isFile("missing"), core.fs.isDirectory("missing")], [false, false]);
    t.throws(function () { core.fs.isFile(1); }, NO_MATCH);
});

t.test("reading a file", function () {
    var f = core.fs.openFile("data/hello.txt");
    t.eq(Object.getPrototypeOf(f), core.File.prototype);
    var a = f.read();
    var b = f.read();
    t.eq(t.hex(a), "68 65 6c 6c 6f 00 77 6f 72 6c 64", "every byte");
    t.ok(a !== b, "two reads give two buffers");
    t.eq(b.toString(), a.toString());
    var local = new core.LocalFileSystem("data");
    t.eq(local.openFile("hello.txt").read().size(), 11, "a file system of another root");
    var e = t.throws(function () { core.fs.openFile("data/missing.txt"); }, /^Failed to open file: .*data\/missing\.txt$/);
    t.ok(e instanceof Error, "a native error reaches the script as an Error");
});

t.test("writing a file and reading it back", function () {
    var b = new core.Buffer("0123456789");
    var f = core.fs.openFile("out.bin", core.File.Mode.WRITE | core.File.Mode.BINARY);
    t.eq(f.write(b), 10, "whole buffer");
    t.eq(f.write(b, 2), 2, "first bytes");
    t.eq(f.write(b, 0), 0, "nothing");
    t.eq(f.write(new core.Buffer()), 0, "an empty buffer");
    t.throws(function () { f.write(b, 11); }, "Write size 11 exceeds the buffer size 10.", "a count beyond the buffer");
    t.throws(function () { f.write(b, "2"); }, NO_MATCH);
    core.finalize(f);
    t.eq(core.fs.openFile("out.bin").read().toString(), "012345678901", "nothing written by the refused call");
    var g = core.fs.openFile("out.bin", core.File.Mode.WRITE);
    core.finalize(g);
    t.eq(core.fs.openFile("out.bin").read().size(), 0, "WRITE truncates");
    t.throws(function () { f.read(); }, NO_MATCH, "a finalized file");
});

t.test("a file the collector takes is closed", function () {
    (function () {
        var f = core.fs.openFile("collected.bin", core.File.Mode.WRITE | core.File.Mode.BINARY);
        f.write(new core.Buffer("collected"));
    })();
    Duktape.gc();
    t.eq(core.fs.openFile("collected.bin").read().toString(), "collected", "written out when collected");
    var g = core.fs.openFile("kept.bin", core.File.Mode.WRITE | core.File.Mode.BINARY);
    (function () { Object.create(g); })();
    Duktape.gc();
    t.eq(g.write(new core.Buffer("kept")), 4, "an object inheriting the file's record does not close it");
    core.finalize(g);
    t.eq(core.fs.openFile("kept.bin").read().toString(), "kept");
});

t.test("a directory is not a file", function () {
    t.throws(function () { core.fs.openFile("data").read(); }, /^Failed to open file: .*data$/);
    t.throws(function () { core.fs.openFile(""); }, /^Failed to open file: /, "the project directory itself");
    t.throws(function () { require(""); }, /Failed to open file: /, "require of the project directory");
    t.throws(function () { require("."); }, /Failed to open file: \S*\//, "require of .");
});

t.test("listing a directory", function () {
    var d = core.fs.openDirectory("data/sub");
    t.eq(Object.getPrototypeOf(d), core.Directory.prototype);
    var entries = [];
    for (var e = d.next(); e !== undefined; e = d.next())
        entries.push(e);
    entries.sort();
    t.eq(entries.length, 2);
    t.ok(/data\/sub\/a\.txt$/.test(entries[0]) && /data\/sub\/b\.txt$/.test(entries[1]), entries.join(", "));
    t.eq(d.next(), undefined, "stays at the end");
    t.throws(function () { core.fs.openDirectory("nothing-here"); }, /./, "missing directory");
});

t.test("a path holding a NUL byte names no file", function () {
    // Each path names an existing file or directory when cut at its NUL.
    ["main.js\u0000.png", "data\u0000x", ".\u0000/x"].forEach(function (path) {
        var shown = path.replace("\u0000", "\\0");
        t.eq([core.fs.isFile(path), core.fs.isDirectory(path)], [false, false], shown);
        var refusal = new RegExp("^Path holds a NUL byte: \\S*" + shown.replace(/[.\\/]/g, "\\$&") + "$");
        [function () { core.fs.openFile(path); },
         function () { core.fs.openFile(path, core.File.Mode.WRITE); },
         function () { core.fs.openDirectory(path); },
         function () { require(path); }].forEach(function (open, i) {
            t.throws(open, refusal, shown + ", entry point " + i);
        });
    });
    t.ok(core.fs.openFile("main.js").read().size() > 0, "main.js not truncated");
    t.throws(function () { new core.LocalFileSystem("data\u0000x"); }, "Path holds a NUL byte: data\\0x", "a root");
});

// A lone surrogate, or a character beyond U+10FFFF (JX text can hold one), has no UTF-8 form: a file
// named with it would never be listed under that name.
t.test("a path holding a character with no UTF-8 form names no file", function () {
    [["lone\ud800.txt", "lone\\u{D800}.txt"], ["\udfff", "\\u{DFFF}"],
     [Duktape.dec("jx", '"big\\U00110000.txt"'), "big\\u{110000}.txt"]].forEach(function (c) {
        var path = c[0], refusal = new RegExp("^Path holds a character with no UTF-8 form: \\S*" +
            c[1].replace(/[.\\/{}]/g, "\\$&") + "$");
        t.eq([core.fs.isFile(path), core.fs.isDirectory(path)], [false, false], c[1]);
        [function () { core.fs.openFile(path, core.File.Mode.WRITE); },
         function () { core.fs.openDirectory(path); },
         function () { require(path); }].forEach(function (open, i) {
            t.throws(open, refusal, c[1] + ", entry point " + i);
        });
    });
    var pair = "pair\ud83d\ude00.txt";
    var written = core.fs.openFile(pair, core.File.Mode.WRITE);
    written.write(new core.Buffer("ok"));
    core.finalize(written);
    t.eq(core.fs.openFile(pair).read().toString(), "ok", "a surrogate pair is one character");
});

t.test("loading images", function () {
    var png = core.fs.openFile("data/rgb_2x1.png").read();
    var image = core.loadPNG(png);
    t.eq(Object.getPrototypeOf(image), core.Image.prototype);
    var rgba = core.loadImage(core.fs.openFile("data/rgba_1x2.png").read());
    t.eq(Object.getPrototypeOf(rgba), core.Image.prototype);
    t.throws(function () { core.loadJPEG(png); }, "Not implemented.");
    t.throws(function () { core.loadImage(new core.Buffer("not an image")); }, "Failed to load image.");
    t.throws(function () { core.loadPNG(new core.Buffer("not an image")); }, /^PNG error: /);
    t.throws(function () { core.loadPNG("data"); }, NO_MATCH);
    var info = new core.ImageInfo(core.ImageInfo.Format.RGB, 1, 1);
    t.throws(function () { new core.Image(info, new core.Buffer("ab")); },
        "Data size too small to create image of specified parameters.");
    var made = new core.Image(info, new core.Buffer("abcd"));
    t.eq(Object.getPrototypeOf(made), core.Image.prototype);
    if (core.UVec2 === undefined)
        return;
    var p = image.pixel(new core.UVec2(1, 0));
    t.eq([p.x, p.y, p.z, p.w], [0, 0, 1, 1], "blue pixel with alpha 1");
    var q = rgba.pixel(new core.UVec2(0, 0));
    t.eq([q.x, q.y, q.z], [0, 1, 0], "RGBA pixel");
    t.ok(Math.abs(q.w - 128 / 255) < 1e-6, "alpha " + q.w);
    t.throws(function () { image.pixel(new core.UVec2(2, 0)); }, undefined, "outside the image");
});

t.finish();
