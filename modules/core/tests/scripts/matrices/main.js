// Matrix and rectangle classes and the math module functions: construction, element access and
// its range errors, the three products, inverse and transform builders compared exactly, corner
// sharing of rectangles, and the single-precision ceil, clamp, max and min.
var t = require("../harness.js");
var core = t.core;
var NO_MATCH = "No matching function overload found.";
var NAN = NaN;
var PI = Math.PI;

// Elements in storage order (column by column).
function elements(m) {
    var n = m instanceof core.Mat2 || m instanceof core.DMat2 ? 2 : m instanceof core.Mat3 || m instanceof core.DMat3 ? 3 : 4;
    var out = [];
    for (var i = 0; i < n; i++)
        for (var j = 0; j < n; j++)
            out.push(m.get(i, j));
    return out;
}
// Column i of a matrix.
function column(m, i, n) {
    var out = [];
    for (var j = 0; j < n; j++)
        out.push(m.get(i, j));
    return out;
}
function vec(v) {
    return v.w !== undefined ? [v.x, v.y, v.z, v.w] : v.z !== undefined ? [v.x, v.y, v.z] :
        v.y !== undefined ? [v.x, v.y] : [v.x];
}
function near(actual, expected, label) {
    var ok = actual.length === expected.length;
    for (var i = 0; ok && i < actual.length; i++)
        ok = Math.abs(actual[i] - expected[i]) < 1e-6;
    t.ok(ok, (label || "") + " " + actual + " near " + expected);
}

t.table("matrix constructors", [
    ["Mat3 zero", function () { return new core.Mat3(); }, [0, 0, 0, 0, 0, 0, 0, 0, 0]],
    ["Mat3 identity", function () { return new core.Mat3(1); }, [1, 0, 0, 0, 1, 0, 0, 0, 1]],
    ["Mat2 diagonal in single precision", function () { return new core.Mat2(0.1); },
        [0.10000000149011612, 0, 0, 0.10000000149011612]],
    ["Mat2 from DMat2", function () { return new core.Mat2(new core.DMat2(0.1)); },
        [0.10000000149011612, 0, 0, 0.10000000149011612]],
    ["DMat2 from Mat2", function () { return new core.DMat2(new core.Mat2(0.1)); },
        [0.10000000149011612, 0, 0, 0.10000000149011612]],
    ["DMat2 diagonal", function () { return new core.DMat2(0.1); }, [0.1, 0, 0, 0.1]],
    ["DMat4 zero", function () { return core.DMat4(); }, [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]]
], function (name, fn, expected) {
    t.eq(elements(fn()), expected);
});

t.test("matrix constructors that fit no overload", function () {
    t.throws(function () { return new core.Mat2(1, 2); }, NO_MATCH);
    t.throws(function () { return new core.Mat2(new core.Mat3()); }, NO_MATCH);
    t.throws(function () { return new core.Mat3("1"); }, NO_MATCH);
});

t.test("get and set address column i, row j", function () {
    var m = core.translate(new core.Vec2(5, 7));
    t.eq([m.get(2, 0), m.get(2, 1), m.get(0, 0), m.get(0, 2)], [5, 7, 1, 0]);
    var a = new core.Mat2();
    t.eq(a.set(0, 1, 0.1), undefined);
    t.eq(a.get(0, 1), 0.10000000149011612, "Mat2 stores a float");
    var d = new core.DMat2();
    d.set(0, 1, 0.1);
    t.eq(d.get(0, 1), 0.1, "DMat2 stores a double");
    a.set(1, 0, 3);
    t.eq(a.get(0, -1), 0, "a negative index reads 0");
    t.eq(a.get(1, -5), 3, "a negative index reads 0");
    t.eq(a.get(1.9, 0), 3, "fractions are cut");
});

t.table("get and set refuse indexes of N or more", [
    ["Mat2 get (2, 0)", function (m) { return m.get(2, 0); }],
    ["Mat2 get (0, 2)", function (m) { return m.get(0, 2); }],
    ["Mat2 get (4294967296, 0)", function (m) { return m.get(4294967296, 0); }],
    ["Mat2 set (0, 2)", function (m) { m.set(0, 2, 5); }],
    ["Mat2 set (2, 1)", function (m) { m.set(2, 1, 5); }]
], function (name, fn) {
    var m = new core.Mat2(1);
    t.throws(function () { fn(m); }, "Out-of-bounds matrix access.");
    t.eq(elements(m), [1, 0, 0, 1], "unchanged");
});

t.test("matrix methods refuse other kinds", function () {
    var m = new core.Mat3(1);
    t.throws(function () { m.get("0", 0); }, NO_MATCH);
    t.throws(function () { m.set(0, 0); }, NO_MATCH);
    t.throws(function () { m.mul(new core.Vec4()); }, NO_MATCH);
    t.throws(function () { m.mul(new core.Mat2()); }, NO_MATCH);
    t.throws(function () { m.mul(new core.DMat3()); }, NO_MATCH);
    t.throws(function () { new core.DMat3().mul(new core.Vec3()); }, NO_MATCH);
});

t.test("mul selects matrix, vector and number in that order", function () {
    var a = new core.Mat2();
    a.set(0, 0, 1); a.set(1, 0, 2); a.set(0, 1, 3); a.set(1, 1, 4);  // rows (1 2) (3 4)
    var b = new core.Mat2();
    b.set(0, 0, 5); b.set(1, 0, 6); b.set(0, 1, 7); b.set(1, 1, 8);  // rows (5 6) (7 8)
    var ab = a.mul(b);
    t.ok(ab instanceof core.Mat2 && ab !== a && ab !== b);
    t.eq(elements(ab), [19, 43, 22, 50], "matrix product");
    var v = a.mul(new core.Vec2(1, -1));
    t.ok(v instanceof core.Vec2);
    t.eq(vec(v), [-1, -1], "matrix times column vector");
    t.eq(elements(a.mul(0.5)), [0.5, 1.5, 1, 2], "matrix times number");
    t.eq(elements(a), [1, 3, 2, 4], "operand unchanged");
    // The sum starts from +0 and runs in index order: ((0 + 1e8) + 1) + (-1e8) is 0 in single precision.
    var big = new core.Mat3();
    big.set(0, 0, 1e8); big.set(1, 0, 1); big.set(2, 0, -1e8);
    t.eq(vec(big.mul(new core.Vec3(1, 1, 1))), [0, 0, 0], "float sums in order");
    var dbig = new core.DMat3();
    dbig.set(0, 0, 1e8); dbig.set(1, 0, 1); dbig.set(2, 0, -1e8);
    t.eq(vec(dbig.mul(new core.DVec3(1, 1, 1))), [1, 0, 0], "double sums");
    t.eq(vec(new core.Mat2().mul(new core.Vec2(-1, -1))), [0, 0], "products of -0 sum to +0");
});

t.table("inverse", [
    ["Mat2 identity keeps -0", function () { return core.inverse(new core.Mat2(1)); }, [1, -0, -0, 1]],
    ["Mat3 identity", function () { return core.inverse(new core.Mat3(1)); }, [1, -0, 0, -0, 1, -0, 0, -0, 1]],
    ["Mat2 zero", function () { return core.inverse(new core.Mat2()); }, [NAN, NAN, NAN, NAN]],
    ["Mat2 diag(2, 4)", function () {
        var m = new core.Mat2(); m.set(0, 0, 2); m.set(1, 1, 4); return core.inverse(m);
    }, [0.5, -0, -0, 0.25]]
], function (name, fn, expected) {
    t.eq(elements(fn()), expected);
});

t.test("inverse of a translation and refusals", function () {
    var m = core.translate(new core.Vec3(1, 2, 3));
    var back = core.inverse(m);
    t.ok(back instanceof core.Mat4);
    t.eq(column(back, 3, 4), [-1, -2, -3, 1]);
    t.eq(vec(back.mul(m.mul(new core.Vec4(5, 6, 7, 1)))), [5, 6, 7, 1]);
    t.throws(function () { core.inverse(new core.DMat2(1)); }, NO_MATCH);
    t.throws(function () { core.inverse(); }, NO_MATCH);
});

t.test("2D transforms", function () {
    t.eq(vec(core.translate(new core.Vec2(3, 4)).mul(new core.Vec3(1, 1, 1))), [4, 5, 1]);
    t.eq(vec(core.scale(new core.Vec2(2, 3)).mul(new core.Vec3(1, 1, 1))), [2, 3, 1]);
    t.ok(core.translate(new core.Vec2()) instanceof core.Mat3);
    t.ok(core.translate(new core.Vec3()) instanceof core.Mat4);
    t.eq(elements(core.rotate(0)), [1, -0, 0, 0, 1, 0, 0, 0, 1], "columns (c, -s, 0), (s, c, 0)");
    var turned = core.rotate(PI / 2).mul(new core.Vec3(1, 0, 1));
    near(vec(turned), [0, -1, 1], "rotate by pi/2");
    t.ok(core.rotate(1) instanceof core.Mat3);
    t.ok(core.rotate(new core.Vec3(0, 0, 1), 1) instanceof core.Mat4);
    t.throws(function () { core.rotate(new core.Vec3(0, 0, 1)); }, NO_MATCH);
    t.throws(function () { core.scale(new core.Vec3()); }, NO_MATCH);
    t.throws(function () { core.translate(new core.DVec2()); }, NO_MATCH);
});

t.test("3D rotation about an axis, not normalised", function () {
    near(vec(core.rotate(new core.Vec3(0, 0, 1), PI / 2).mul(new core.Vec4(1, 0, 0, 1))), [0, 1, 0, 1]);
    var m = core.rotate(new core.Vec3(0, 0, 2), PI);
    t.eq(column(m, 2, 4), [0, 0, 7, 0]);
    t.eq(column(m, 3, 4), [0, 0, 0, 1]);
});

t.test("projections", function () {
    var o = core.ortho(0, 800, 600, 0, -1, 1);
    t.eq(o.get(0, 0), 0.0024999999441206455, "2 / 800 in single precision");
    t.eq(o.get(1, 1), -0.0033333334140479565, "2 / -600 in single precision");
    t.eq(o.get(2, 2), -1);
    t.eq(column(o, 3, 4), [-1, 1, -0, 1]);
    t.eq([o.get(1, 0), o.get(0, 1), o.get(2, 3)], [0, 0, 0]);
    var p = core.perspective(PI / 2, 1, 1, 3);
    near([p.get(0, 0), p.get(1, 1)], [1, 1]);
    t.eq([p.get(2, 2), p.get(3, 2), p.get(2, 3), p.get(3, 3)], [-2, -3, -1, 0]);
    t.throws(function () { core.ortho(0, 1, 0, 1, 0); }, NO_MATCH);
    t.throws(function () { core.perspective(1, 1, 1, "3"); }, NO_MATCH);
});

t.table("ceil, clamp, max and min of numbers, in single precision", [
    [core.ceil(-0.5), -0],
    [core.ceil(1.2), 2],
    [core.ceil(8388609), 8388609],
    [core.ceil(NAN), NAN],
    [core.ceil(-Infinity), -Infinity],
    [core.max(1, 2), 2],
    [core.max(NAN, 1), NAN],
    [core.max(1, NAN), 1],
    [core.max(0.1, 0.2), 0.20000000298023224],
    [core.min(2, 1), 1],
    [core.min(NAN, 1), NAN],
    [core.min(1, NAN), 1],
    [core.clamp(5, 0, 1), 1],
    [core.clamp(NAN, 0, 1), 0],
    [core.clamp(0.5, 1, 0), 0],
    [core.clamp(0.25, 0, 1), 0.25]
], function (got, expected) {
    t.eq(got, expected);
});

t.test("ceil, clamp, max and min of vectors", function () {
    var c = core.ceil(new core.Vec4(-0.5, 1.2, NAN, 3));
    t.ok(c instanceof core.Vec4);
    t.eq(vec(c), [-0, 2, NAN, 3]);
    t.eq(vec(core.max(new core.Vec3(1, NAN, 5), new core.Vec3(2, 1, NAN))), [2, NAN, 5]);
    t.eq(vec(core.min(new core.Vec2(1, 4), new core.Vec2(2, 3))), [1, 3]);
    t.eq(vec(core.clamp(new core.Vec3(5, NAN, 0.5), new core.Vec3(0, 0, 1), new core.Vec3(1, 1, 0))), [1, 0, 0]);
    t.eq(vec(core.ceil(new core.Vec1(0.5))), [1]);
    t.throws(function () { core.max(new core.Vec2(), new core.Vec3()); }, NO_MATCH);
    t.throws(function () { core.clamp(1, 2); }, NO_MATCH);
    t.throws(function () { core.ceil(new core.DVec2()); }, NO_MATCH);
    t.throws(function () { core.min("1", 2); }, NO_MATCH);
});

t.test("rectangle classes", function () {
    [["Rect", "Vec"], ["DRect", "DVec"]].forEach(function (kind) {
        for (var n = 2; n <= 4; n++) {
            var cls = core[kind[0] + n];
            var r = new cls(new core[kind[1] + n](1), new core[kind[1] + n](2));
            t.ok(r.a instanceof core[kind[1] + n], kind[0] + n + " corner class");
            t.eq([r.a.x, r.b.x], [1, 2], kind[0] + n + " corners");
            t.eq(Object.keys(r), [], kind[0] + n + " own keys");
            var proto = Object.getPrototypeOf(r);
            t.eq(Object.getOwnPropertyNames(proto), ["a", "b"], kind[0] + n + " prototype");
            var d = Object.getOwnPropertyDescriptor(proto, "a");
            t.eq([d.enumerable, d.configurable, typeof d.get, typeof d.set], [false, false, "function", "function"]);
        }
    });
    t.eq([new core.Rect2().get, new core.Rect2().set], [undefined, undefined], "no get or set");
});

t.test("rectangle corners are copies of the arguments, then shared", function () {
    var p = new core.Vec2(0, 0);
    var q = new core.Vec2(1, 1);
    var r = new core.Rect2(p, q);
    p.x = 5;
    t.eq(vec(r.a), [0, 0], "the constructor copied p");
    var a1 = r.a;
    var a2 = r.a;
    t.ok(a1 !== a2, "two objects");
    a1.x = 3;
    t.eq([a2.x, r.a.x], [3, 3], "sharing one vector");
    var v = new core.Vec2(7, 8);
    r.b = v;
    v.y = 3;
    t.eq(vec(r.b), [7, 3], "an assigned vector is shared");
    var same = new core.Rect2(v, v);
    same.a.x = 1;
    t.eq([same.a.x, same.b.x], [1, 7], "one vector passed twice gives two corners");
    var c = core.clone(r);
    c.a.x = 42;
    t.eq(r.a.x, 42, "a clone shares the corners");
});

t.test("rectangle refusals", function () {
    var r = new core.Rect2(new core.Vec2(1, 2), new core.Vec2(3, 4));
    t.throws(function () { r.a = new core.DVec2(); }, /./, "a DVec2 corner");
    t.throws(function () { r.a = new core.Vec3(); }, /./, "a Vec3 corner");
    t.throws(function () { r.a = 1; }, /./, "a number");
    t.eq(vec(r.a), [1, 2], "the corner is unchanged");
    t.throws(function () { return new core.Rect3(new core.Vec2(), new core.Vec2()); }, NO_MATCH);
    t.throws(function () { return new core.Rect2(new core.Vec2(), new core.DVec2()); }, NO_MATCH);
    t.throws(function () { return new core.Rect2(new core.Vec2()); }, NO_MATCH);
    var empty = new core.Rect2();
    t.throws(function () { return empty.a.x; }, "", "an empty corner");
    empty.a = new core.Vec2(6, 6);
    t.eq(empty.a.x, 6, "usable after an assignment");
});

t.finish();
