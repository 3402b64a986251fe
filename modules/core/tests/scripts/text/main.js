// Text between scripts and native code. Every text a script gets from native code is well-formed
// (UTF-8 in the engine's form, U+FFFD for bytes that are no UTF-8), so no position of it can be
// sliced into a hidden key; script text reaches native code as UTF-8. The test driver adds to this
// project's copy a directory "names" holding a file whose name has the bytes FF FF in it and a
// UTF-8 text file named with a character above U+FFFF, and a module file of such a name.
var t = require("../harness.js");
var core = t.core;
var KEY_TAIL = "dukcpp_objInfo";
var SMILEY = "\ud83d\ude00";
var wrapped = new core.Vec2(1, 2);  // its one own property is its native record, under a hidden key

// Whether some slice of s is a Symbol or names a hidden property of a wrapped object.
function forgesKey(s) {
    for (var i = 0; i < s.length; i++) {
        var tail = s.slice(i);
        if (typeof tail !== "string" || Object.getOwnPropertyDescriptor(wrapped, tail) !== undefined)
            return true;
    }
    return false;
}

function bytes(list) {
    var b = new core.Buffer();
    list.forEach(function (x) { b.pushUInt8(x); });
    return b;
}

function codes(s) {
    return s.split("").map(function (c) { return c.charCodeAt(0); });
}

t.test("Buffer.toString: a hidden key after one character cannot be sliced out", function () {
    var s = bytes([0x41, 0xff, 0xff].concat(codes(KEY_TAIL))).toString();
    t.eq(s, "A\ufffd\ufffd" + KEY_TAIL);
    t.ok(!forgesKey(s), "no slice is a key");
});

t.table("Buffer.toString decodes UTF-8", [
    ["c3 a9 e2 82 ac", "\u00e9\u20ac"],
    ["f0 9f 98 80", SMILEY],
    ["ed a0 bd ed b8 80", "\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd"],
    ["c0 80", "\ufffd\ufffd"],
    ["f4 90 80 80", "\ufffd\ufffd\ufffd\ufffd"],
    ["41 e2 82", "A\ufffd"],
    ["80 81 82 ff fe", "\ufffd\ufffd\ufffd\ufffd\ufffd"],
    ["61 00 62", "a\u0000b"]
], function (hex, text) {
    t.eq(bytes(hex.split(" ").map(function (h) { return parseInt(h, 16); })).toString(), text, hex);
});

t.test("script text becomes UTF-8 bytes", function () {
    var b = new core.Buffer(SMILEY);
    t.eq([b.size(), t.hex(b)], [4, "f0 9f 98 80"]);
    t.eq(b.toString(), SMILEY);
    var lone = new core.Buffer("\ud800");
    t.eq(t.hex(lone), "ed a0 80", "a lone surrogate keeps its three bytes");
    t.eq(lone.toString(), "\ufffd\ufffd\ufffd", "which are no UTF-8");
});

t.test("directory entries", function () {
    var d = core.fs.openDirectory("names");
    var entries = [];
    for (var e = d.next(); e !== undefined; e = d.next())
        entries.push(e);
    entries.sort();
    var names = entries.map(function (e) { return e.slice(e.lastIndexOf("/") + 1); });
    t.eq(names, ["A\ufffd\ufffd" + KEY_TAIL, SMILEY + ".txt"]);
    names.forEach(function (name) { t.ok(!forgesKey(name), name); });
    var text = "caf\u00e9 " + SMILEY;
    t.eq(new core.LocalFileSystem("").openFile(entries[1]).read().toString(), text, "an entry opens its file");
    t.eq(core.fs.openFile("names/" + SMILEY + ".txt").read().toString(), text, "a UTF-8 file equals the literal");
});

t.test("a module file named with a character above U+FFFF", function () {
    t.eq(require("./" + SMILEY + ".js").name, SMILEY);
    t.throws(function () { require("./\ud83d\ude01.js"); }, /^Failed to open file: .*\/\ud83d\ude01\.js$/);
});

t.test("no CBOR decoder", function () {
    // It made strings of any bytes that do not start with a Symbol marker.
    t.eq(typeof CBOR, "undefined");
});

t.finish();
