// Loads a bitmap font through the BMFont module: a BMFont text description whose page image is
// named by its path in the project (tools/make_demo_assets.py writes both). Usage:
//   var text = require("./font.js").load("assets/font.fnt");
//   canvas.print("Hello", core.translate(new core.Vec2(4, 4)), white, text.font, 8);
var core = require("tovra-core");
var bmfont = require("tovra-bmfont");

exports.load = function (descriptionPath) {
    var description = core.fs.openFile(descriptionPath).read();
    var font = bmfont.load(description);

    // The advance of each character, read from the description's "char" lines, for measuring.
    var advances = {};
    description.toString().split("\n").forEach(function (line) {
        var id = /^char\s.*\bid=(\d+)/.exec(line), advance = /\sxadvance=(-?\d+)/.exec(line);
        if (id && advance)
            advances[id[1]] = Number(advance[1]);
    });

    return {
        font: font,
        // Width of one line of text printed at the given size, for centring it.
        measure: function (text, size) {
            var width = 0;
            for (var i = 0; i < text.length; i++) {
                var advance = advances[text.charCodeAt(i)];
                width += advance !== undefined ? advance : advances[63 /* '?' */];
            }
            return width * size / font.lineHeight;
        }
    };
};
