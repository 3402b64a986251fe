// Loads a bitmap font: one page image and a JSON table of where each character's glyph sits
// in it (the format tools/make_demo_assets.py writes). Usage:
//   var text = require("./font.js").load("assets/font.json");
//   canvas.print("Hello", core.translate(new core.Vec2(4, 4)), white, text.font, 8);
var core = require("tovra-core");

function readFile(path) {
    return core.fs.openFile(path).read();
}

exports.load = function (descriptionPath) {
    var description = JSON.parse(readFile(descriptionPath).toString());
    var folder = descriptionPath.substring(0, descriptionPath.lastIndexOf("/") + 1);

    var font = new core.Font();
    font.lineHeight = description.lineHeight;
    font.addPage(core.loadPNG(readFile(folder + description.page)));

    // Glyph rectangles are given in pixels; the font wants texture coordinates (0 to 1).
    var pageWidth = description.pageWidth, pageHeight = description.pageHeight;
    var advances = {};
    description.glyphs.forEach(function (glyph) {
        var uv = new core.Rect2(
            new core.Vec2(glyph.x / pageWidth, glyph.y / pageHeight),
            new core.Vec2((glyph.x + glyph.width) / pageWidth, (glyph.y + glyph.height) / pageHeight));
        font.addChar(glyph.id, 0, uv,
                     new core.IVec2(glyph.width, glyph.height),
                     new core.IVec2(glyph.xoffset, glyph.yoffset),
                     glyph.xadvance);
        advances[glyph.id] = glyph.xadvance;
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
            return width * size / description.lineHeight;
        }
    };
};
