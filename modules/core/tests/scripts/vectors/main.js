// Vector classes: construction and conversion tables, component aliases and number conversion on
// write, arithmetic compared exactly (signed zeros, NaN, 32-bit wrapping), overload selection and
// the errors of integer division and out-of-range indexes.
var t = require("../harness.js");
var core = t.core;
var NO_MATCH = "No matching function overload found.";
var NAN = NaN;

var NAMES = {1: ["x"], 2: ["x", "y", "s", "t"], 3: ["x", "y", "z", "r", "g", "b", "s", "t", "p"],
    4: ["x", "y", "z", "w", "r", "g", "b", "a", "s", "t", "p", "q"]};
var COMPONENT = {x: 0, r: 0, s: 0, y: 1, g: 1, t: 1, z: 2, b: 2, p: 2, w: 3, a: 3, q: 3};
var FIELDS = ["x", "y", "z", "w"];
var FAMILIES = ["Vec", "DVec", "IVec", "UVec"];

function parts(v, n) {
    var out = [];
    for (var i = 0; i < n; i++)
        out.push(v[FIELDS[i]]);
    return out;
}
function size(v) {
    return v.w !== undefined ? 4 : v.z !== undefined ? 3 : v.y !== undefined ? 2 : 1;
}
function all(v) {
    return parts(v, size(v));
}
function make(cls, values) {
    return new (Function.prototype.bind.apply(core[cls], [null].concat(values)))();
}

t.test("every class exists with 5 + N constructors, properties and methods", function () {
    FAMILIES.forEach(function (family) {
        for (var n = 1; n <= 4; n++) {
            var cls = family + n;
            var v = new core[cls]();
            t.ok(v instanceof core[cls], cls + " instanceof");
            t.eq(all(v), [0, 0, 0, 0].slice(0, n), cls + " zero");
            var proto = Object.getPrototypeOf(v);
            t.eq(Object.getOwnPropertyNames(proto).filter(function (k) {
                return Object.getOwnPropertyDescriptor(proto, k).get !== undefined;
            }), NAMES[n], cls + " properties");
            var methods = family === "Vec" || family === "DVec" ?
                ["add", "div", "dot", "get", "length", "length2", "mul", "neg", "normalize", "reflect", "sub"] :
                ["add", "div", "get", "mul", "neg", "sub"];
            var listed = [];
            for (var k in v)
                listed.push(k);
            t.eq(listed, methods, cls + " enumerable names are the methods");
            t.eq(Object.keys(v), [], cls + " own keys");
            t.eq(JSON.stringify(v), "{}", cls + " JSON");
        }
    });
});

t.table("numbers fill the first components", [
    ["Vec4", [1], [1, 0, 0, 0]],
    ["Vec3", [1, 2], [1, 2, 0]],
    ["DVec2", [], [0, 0]],
    ["Vec2", [0.1, -0], [0.10000000149011612, -0]],
    ["DVec2", [0.1, -0], [0.1, -0]],
    ["IVec2", [1.9, -1.9], [1, -1]],
    ["IVec2", [3e9, -Infinity], [2147483647, -2147483648]],
    ["IVec1", [NAN], [0]],
    ["UVec2", [-1, 0], [0, 0]],
    ["UVec1", [-5], [0]],
    ["UVec2", [4294967296, 7.5], [4294967295, 7]],
    ["IVec4", [1, 2, 3, 4], [1, 2, 3, 4]]
], function (cls, args, expected) {
    t.eq(all(make(cls, args)), expected);
});

t.table("conversions between element types", [
    ["IVec2", "Vec2", [1.9, -1.9], [1, -1]],
    ["IVec2", "Vec2", [-1.75, 3.99], [-1, 3]],
    ["UVec2", "Vec2", [-1.75, 3.99], [4294967295, 3]],
    ["UVec2", "Vec2", [-1, 0], [4294967295, 0]],
    ["UVec2", "IVec2", [-1, 2], [4294967295, 2]],
    ["UVec2", "IVec2", [-7, 0], [4294967289, 0]],
    ["IVec2", "UVec2", [4294967295, 0], [-1, 0]],
    ["IVec1", "UVec1", [4294967295], [-1]],
    ["Vec2", "IVec2", [16777217, 0], [16777216, 0]],
    ["Vec1", "UVec1", [4294967295], [4294967296]],
    ["Vec2", "DVec2", [0.1, 1e39], [0.10000000149011612, Infinity]],
    ["DVec2", "Vec2", [0.1, -0], [0.10000000149011612, -0]],
    ["DVec3", "IVec3", [-1, 2, 3], [-1, 2, 3]],
    // Beyond what 32 bits hold: saturation, NaN 0.
    ["IVec2", "DVec2", [NAN, 3e9], [0, 2147483647]],
    ["IVec2", "DVec2", [-3e9, -Infinity], [-2147483648, -2147483648]],
    ["UVec2", "DVec2", [NAN, 5e9], [0, 4294967295]],
    ["UVec2", "DVec2", [-3e9, -2147483648], [0, 2147483648]],
    ["Vec4", "Vec4", [1, 2, 3, 4], [1, 2, 3, 4]]
], function (to, from, values, expected) {
    var source = make(from, values);
    var v = new core[to](source);
    t.eq(all(v), expected);
    t.ok(v !== source, "a new object");
});

t.table("constructor arguments that fit no overload", [
    ["Vec2", function () { return new core.Vec2(new core.Vec3()); }],
    ["Vec2", function () { return new core.Vec2(1, 2, 3); }],
    ["Vec1", function () { return new core.Vec1(1, 2); }],
    ["Vec3", function () { return new core.Vec3(1, 2, 3, 4); }],
    ["Vec2", function () { return new core.Vec2("1", 2); }],
    ["Vec2", function () { return new core.Vec2(true); }],
    ["Vec2", function () { return new core.Vec2(undefined); }],
    ["Vec2", function () { return new core.Vec2({x: 1, y: 2}); }],
    ["IVec2", function () { return new core.IVec2(new core.Rect2()); }]
], function (cls, fn) {
    t.throws(fn, NO_MATCH);
});

t.test("constructor with and without new", function () {
    var v = core.Vec3(1, 2);
    t.ok(v instanceof core.Vec3);
    t.eq(all(v), [1, 2, 0]);
    t.ok(new core.Vec2(1, 2).add(1) instanceof core.Vec2, "a method result");
});

t.test("aliases reach one component", function () {
    FAMILIES.forEach(function (family) {
        for (var n = 1; n <= 4; n++) {
            NAMES[n].forEach(function (name) {
                var v = new core[family + n]();
                v[name] = 7;
                var expected = [0, 0, 0, 0].slice(0, n);
                expected[COMPONENT[name]] = 7;
                t.eq(all(v), expected, family + n + "." + name);
                t.eq(v.get(COMPONENT[name]), 7, family + n + ".get for " + name);
            });
        }
    });
    var v2 = new core.Vec2(5, 6);
    t.eq(v2.r, undefined, "Vec2 has no r");
    v2.r = 1;
    t.eq([v2.x, v2.r], [5, 1], "r becomes an own property");
    var v3 = new core.Vec3(1, 2, 3);
    t.eq(v3.w, undefined, "Vec3 has no w");
});

t.table("component writes convert the number", [
    ["Vec2", 1.1, 1.100000023841858],
    ["Vec2", 0.1, 0.10000000149011612],
    ["Vec2", 1e39, Infinity],
    ["Vec2", NAN, NAN],
    ["Vec2", -0, -0],
    ["DVec2", 1.1, 1.1],
    ["IVec2", 3.9, 3],
    ["IVec2", -3.9, -3],
    ["IVec2", NAN, 0],
    ["IVec2", 1e10, 2147483647],
    ["IVec2", -Infinity, -2147483648],
    ["UVec2", -1, 0],
    ["UVec2", 4294967296, 4294967295],
    ["UVec2", 7.5, 7]
], function (cls, written, read) {
    var v = new core[cls]();
    v.y = written;
    t.eq(v.y, read);
});

t.test("component writes and reads refuse what is not a vector or a number", function () {
    var v = new core.Vec2(1, 2);
    ["1", true, null, undefined, new Number(1), new core.Vec2()].forEach(function (value) {
        t.throws(function () { v.x = value; }, /./, "write " + String(value));
    });
    t.eq(all(v), [1, 2], "unchanged");
    var proto = Object.getPrototypeOf(v);
    t.throws(function () { return proto.x; }, /./, "the prototype has no record");
    var d = new core.DVec2(1, 2);
    Object.setPrototypeOf(d, proto);
    t.throws(function () { return d.x; }, /./, "another class through the Vec2 prototype");
    var inherits = Object.create(new core.Vec2(3, 4));
    t.eq([inherits.x, inherits.y], [3, 4], "an object whose prototype is a vector");
    var gone = new core.Vec2(1, 2);
    core.finalize(gone);
    t.throws(function () { return gone.x; }, /./, "finalized");
    t.throws(function () { gone.add(1); }, NO_MATCH, "finalized method call");
});

t.table("arithmetic, exactly", [
    ["Vec2 sub number keeps -0", function () { return new core.Vec2(1, 2).sub(1); }, [-0, 1]],
    ["DVec2 sub number keeps -0", function () { return new core.DVec2(1, 2).sub(1); }, [-0, 1]],
    ["IVec2 sub number", function () { return new core.IVec2(1, 2).sub(1); }, [0, 1]],
    ["Vec2 sub vector", function () { return new core.Vec2(1, 2).sub(new core.Vec2(1, 1)); }, [0, 1]],
    ["Vec2 add number", function () { return new core.Vec2(1, 2).add(2); }, [3, 4]],
    ["Vec2 add in single precision", function () { return new core.Vec2(0.1, 0).add(0.2); },
        [0.30000001192092896, 0.20000000298023224]],
    ["DVec2 add in double precision", function () { return new core.DVec2(0.1, 0).add(0.2); },
        [0.30000000000000004, 0.2]],
    ["Vec3 mul vector", function () { return new core.Vec3(1, 2, 3).mul(new core.Vec3(4, 5, 6)); }, [4, 10, 18]],
    ["Vec2 div by zero", function () { return new core.Vec2(1, -1).div(0); }, [Infinity, -Infinity]],
    ["Vec2 div -0", function () { return new core.Vec2(0, 1).div(new core.Vec2(0, -0)); }, [NAN, -Infinity]],
    ["Vec2 neg", function () { return new core.Vec2(0, 1).neg(); }, [-0, -1]],
    ["IVec1 add wraps", function () { return new core.IVec1(2147483647).add(1); }, [-2147483648]],
    ["IVec1 sub wraps", function () { return new core.IVec1(-2147483648).sub(1); }, [2147483647]],
    ["IVec2 mul wraps", function () { return new core.IVec2(65536, 2147483647).mul(new core.IVec2(65536, 2)); },
        [0, -2]],
    ["IVec1 neg of the smallest int", function () { return new core.IVec1(-2147483648).neg(); }, [-2147483648]],
    ["UVec2 neg", function () { return new core.UVec2(1, 0).neg(); }, [4294967295, 0]],
    ["UVec1 neg", function () { return new core.UVec1(5).neg(); }, [4294967291]],
    ["UVec1 sub wraps", function () { return new core.UVec1(0).sub(1); }, [4294967295]],
    ["UVec1 add wraps", function () { return new core.UVec1(4294967295).add(1); }, [0]],
    ["IVec2 div truncates", function () { return new core.IVec2(7, -7).div(2); }, [3, -3]],
    ["IVec1 div", function () { return new core.IVec1(-7).div(2); }, [-3]],
    ["UVec1 div", function () { return new core.UVec1(7).div(2); }, [3]],
    ["IVec2 mul by 2.7 multiplies by 2", function () { return new core.IVec2(3, -4).mul(2.7); }, [6, -8]],
    ["UVec1 add -1 adds 0", function () { return new core.UVec1(3).add(-1); }, [3]],
    ["Vec2 normalize", function () { return new core.Vec2(3, 4).normalize(); },
        [0.6000000238418579, 0.800000011920929]],
    ["Vec3 normalize zero", function () { return new core.Vec3().normalize(); }, [NAN, NAN, NAN]],
    ["Vec2 reflect (1, 1) about (1, 0)", function () { return new core.Vec2(1, 0).reflect(new core.Vec2(1, 1)); },
        [-1, 1]],
    ["Vec2 reflect (1, 1) about (0, 1)", function () { return new core.Vec2(0, 1).reflect(new core.Vec2(1, 1)); },
        [1, -1]]
], function (name, fn, expected) {
    t.eq(all(fn()), expected);
});

t.test("methods return new objects and change neither operand", function () {
    var a = new core.Vec2(1, 2);
    var b = new core.Vec2(3, 4);
    var c = a.add(b);
    t.ok(c !== a && c !== b && c instanceof core.Vec2);
    t.eq([all(a), all(b), all(c)], [[1, 2], [3, 4], [4, 6]]);
    var n = a.neg();
    t.ok(n !== a);
    t.eq(all(a), [1, 2]);
});

t.table("scalar results", [
    ["Vec3 dot", function () { return new core.Vec3(1, 2, 3).dot(new core.Vec3(4, 5, 6)); }, 32],
    ["Vec2 length", function () { return new core.Vec2(3, 4).length(); }, 5],
    ["Vec2 length2", function () { return new core.Vec2(3, 4).length2(); }, 25],
    ["Vec1 length", function () { return new core.Vec1(-2).length(); }, 2],
    ["Vec1 length2 single", function () { return new core.Vec1(0.1).length2(); }, 0.010000000707805157],
    ["DVec1 length2 double", function () { return new core.DVec1(0.1).length2(); }, 0.010000000000000002],
    ["Vec2 length2 single", function () { return new core.Vec2(0.1, 0.2).length2(); }, 0.05000000447034836],
    ["Vec2 length single", function () { return new core.Vec2(0.1, 0.2).length(); }, 0.22360680997371674],
    ["DVec2 length2 double", function () { return new core.DVec2(0.1, 0.2).length2(); }, 0.05000000000000001],
    ["DVec2 length double", function () { return new core.DVec2(0.1, 0.2).length(); }, 0.223606797749979],
    ["Vec1 dot of -0 is +0", function () { return new core.Vec1(-0).dot(new core.Vec1(1)); }, 0],
    ["IVec2 get 1", function () { return new core.IVec2(7, 9).get(1); }, 9],
    ["IVec2 get 1.9", function () { return new core.IVec2(7, 9).get(1.9); }, 9],
    ["IVec2 get -1 reads 0", function () { return new core.IVec2(7, 9).get(-1); }, 7],
    ["UVec1 get", function () { return new core.UVec1(4294967295).get(0); }, 4294967295],
    ["Vec2 get", function () { return new core.Vec2(0.1, 2).get(0); }, 0.10000000149011612],
    ["length without a call is the method", function () { return typeof new core.Vec2().length; }, "function"]
], function (name, fn, expected) {
    t.eq(fn(), expected);
});

t.table("overload selection and refusals", [
    ["add Vec3", function () { new core.Vec2().add(new core.Vec3()); }],
    ["add DVec2", function () { new core.Vec2(1, 2).add(new core.DVec2(1, 2)); }],
    ["add string", function () { new core.Vec2().add("2"); }],
    ["add nothing", function () { new core.Vec2().add(); }],
    ["add two vectors", function () { new core.Vec2().add(new core.Vec2(), new core.Vec2()); }],
    ["Vec2 method on an IVec2", function () { core.Vec2.prototype.add.call(new core.IVec2(), 1); }],
    ["dot DVec2", function () { new core.Vec2().dot(new core.DVec2()); }],
    ["dot Vec3", function () { new core.Vec2().dot(new core.Vec3()); }],
    ["dot nothing", function () { new core.Vec2().dot(); }],
    ["get string", function () { new core.IVec2(7, 9).get("1"); }],
    ["neg with an argument", function () { new core.Vec2().neg(1); }],
    ["reflect a number", function () { new core.Vec2().reflect(1); }]
], function (name, fn) {
    t.throws(fn, NO_MATCH);
});

t.table("integer division refuses zero and overflow", [
    ["IVec2 by 0", function () { new core.IVec2(1, 2).div(0); }, "Integer division by zero."],
    ["IVec2 by a zero component", function () { new core.IVec2(1, 2).div(new core.IVec2(1, 0)); },
        "Integer division by zero."],
    ["UVec1 by 0", function () { new core.UVec1(1).div(0); }, "Integer division by zero."],
    ["UVec1 by -1 reads 0", function () { new core.UVec1(1).div(-1); }, "Integer division by zero."],
    ["IVec1 by 0.5 reads 0", function () { new core.IVec1(1).div(0.5); }, "Integer division by zero."],
    ["smallest int by -1", function () { new core.IVec1(-2147483648).div(-1); },
        "Integer division overflow: -2147483648 divided by -1."],
    ["smallest int by (-1)", function () { new core.IVec2(0, -2147483648).div(new core.IVec2(1, -1)); },
        "Integer division overflow: -2147483648 divided by -1."]
], function (name, fn, message) {
    var e = t.throws(fn, message);
    t.ok(e instanceof Error, "a script error");
});

t.table("get refuses an index of N or more", [
    ["Vec1", 1], ["Vec2", 2], ["DVec3", 3], ["IVec4", 4], ["UVec4", 4294967296]
], function (cls, index) {
    t.throws(function () { new core[cls]().get(index); }, "Out-of-bounds vector access.");
});

t.test("accessors called by a script itself", function () {
    var x = Object.getOwnPropertyDescriptor(core.Vec2.prototype, "x");
    var v = new core.Vec2(1, 2);
    t.eq(x.get.call(v, "x"), 1, "with the key argument, as the engine calls it");
    [[new core.DVec2(1, 2), "x"], [new core.DVec2(1, 2)], [v], [{}]].forEach(function (args, i) {
        var e = t.throws(function () { x.get.apply(args[0], args.slice(1)); }, /./, "getter " + i);
        t.eq(e && e.name, "TypeError", "getter " + i);
    });
    var e = t.throws(function () { x.set.call(v); }, /./, "setter without arguments");
    t.eq(e && e.name, "TypeError", "setter without arguments");
    t.eq(v.x, 1);
});

t.finish();
