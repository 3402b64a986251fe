// The sprite stress benchmark ("bunnymark") as a script game: N sprites of one texture fly and
// bounce in an 800 x 600 canvas. bunnymark.cpp is the same game written in C++ on the engine
// library: same rule, same random sequence, same checksum. Each frame is timed in three parts:
// update (move every sprite), draw (clear and one canvas draw of the whole array) and present
// (the window's buffer swap).
//
// Modes of the update, to tell the binding's costs apart:
//   "idiom"  : var t = sprite.transform; t.set(2, 0, x); t.set(2, 1, y)  (the README's idiom)
//   "cached" : the transform read once at start, then t.set(2, 0, x); t.set(2, 1, y)
//   "plain"  : the same calls as "idiom" on plain script objects (nothing reaches the engine;
//              the sprites are drawn where they started)
var core = require("tovra-core");

var WIDTH = 800, HEIGHT = 600;
var GRAVITY = 0.5;

// A 32-bit linear congruential generator. Every intermediate value stays below 2^53, so script
// numbers compute it exactly and the C++ twin gets the same sequence.
function Random(seed) {
    this.state = seed % 4294967296;
}
Random.prototype.next = function () {
    this.state = (this.state * 1664525 + 1013904223) % 4294967296;
    return this.state / 4294967296;
};

// An S x S texture: red rising to the right, green downward, opaque.
function makeTexture(size) {
    var pixels = new core.Buffer();
    for (var y = 0; y < size; y++) {
        for (var x = 0; x < size; x++) {
            pixels.pushUInt8(255);
            pixels.pushUInt8(Math.floor(x * 255 / size));
            pixels.pushUInt8(Math.floor(y * 255 / size));
            pixels.pushUInt8(255);
        }
    }
    var info = new core.ImageInfo(core.ImageInfo.Format.RGBA, size, size);
    return new core.Texture(new core.Image(info, pixels));
}

// A plain stand-in for a sprite: a transform object with a script set(column, row, value).
function PlainTransform() {
    this.m = [1, 0, 0, 0, 1, 0, 0, 0, 1];
}
PlainTransform.prototype.set = function (column, row, value) {
    this.m[column * 3 + row] = value;
};

// params: {n, size, frames, warmup, seed, mode}. Returns {frame()}: frame() runs one frame and
// returns false after warmup + frames frames, when the result line has been printed.
exports.start = function (params) {
    var n = params.n, size = params.size, mode = params.mode;
    var win = new core.Window("bunnymark", new core.IVec2(0, 0), new core.IVec2(WIDTH, HEIGHT),
                              core.Window.Options.OPENGL | core.Window.Options.SHOWN);
    var context = new core.RenderContext(win);
    var canvas = new core.Canvas(context, new core.Vec2(WIDTH, HEIGHT));
    var texture = makeTexture(size);
    var background = new core.Vec4(0.1, 0.1, 0.15, 1);
    var spriteSize = new core.Vec2(size, size);
    var maxX = WIDTH - size, maxY = HEIGHT - size;
    var random = new Random(params.seed);

    var bunnies = [], sprites = [];
    for (var i = 0; i < n; i++) {
        var x = random.next() * maxX, y = random.next() * maxY;
        var vx = random.next() * 10 - 5, vy = random.next() * 10 - 5;
        var sprite = new core.Sprite(texture, core.translate(new core.Vec2(x, y)), spriteSize);
        sprites.push(sprite);
        var bunny = { x: x, y: y, vx: vx, vy: vy, sprite: sprite, transform: null };
        if (mode === "cached") {
            bunny.transform = sprite.transform;
        } else if (mode === "plain") {
            bunny.sprite = { transform: new PlainTransform() };
        }
        bunnies.push(bunny);
    }

    function move(b) {
        b.x += b.vx;
        b.y += b.vy;
        b.vy += GRAVITY;
        if (b.x > maxX) {
            b.vx = -b.vx;
            b.x = maxX;
        } else if (b.x < 0) {
            b.vx = -b.vx;
            b.x = 0;
        }
        if (b.y > maxY) {
            b.vy *= -0.85;
            b.y = maxY;
            if (random.next() > 0.5) {
                b.vy -= random.next() * 6;
            }
        } else if (b.y < 0) {
            b.vy = 0;
            b.y = 0;
        }
    }

    function update() {
        var i, b, t;
        if (mode === "cached") {
            for (i = 0; i < n; i++) {
                b = bunnies[i];
                move(b);
                t = b.transform;
                t.set(2, 0, b.x);
                t.set(2, 1, b.y);
            }
        } else {
            for (i = 0; i < n; i++) {
                b = bunnies[i];
                move(b);
                t = b.sprite.transform;
                t.set(2, 0, b.x);
                t.set(2, 1, b.y);
            }
        }
    }

    var frame = 0, total = params.warmup + params.frames;
    var updateMs = 0, drawMs = 0, presentMs = 0;

    function finish() {
        var checksum = 0;
        for (var i = 0; i < n; i++) {
            checksum += bunnies[i].x + bunnies[i].y;
        }
        var f = params.frames;
        core.print("bunnymark side=script mode=" + mode + " n=" + n + " size=" + size + " frames=" + f +
                   " update_ms=" + (updateMs / f) + " draw_ms=" + (drawMs / f) + " present_ms=" +
                   (presentMs / f) + " checksum=" + checksum);
    }

    return {
        frame: function () {
            for (var event = core.pollEvent(); event.type !== core.Event.Type.NULL; event = core.pollEvent()) {
                if (event.type === core.Event.Type.QUIT) {
                    return false;
                }
            }
            var t0 = core.ticks();
            update();
            var t1 = core.ticks();
            context.clear(background);
            canvas.draw(sprites);
            var t2 = core.ticks();
            win.redraw();
            var t3 = core.ticks();
            if (frame >= params.warmup) {
                updateMs += t1 - t0;
                drawMs += t2 - t1;
                presentMs += t3 - t2;
            }
            frame++;
            if (frame < total) {
                return true;
            }
            finish();
            return false;
        }
    };
};
