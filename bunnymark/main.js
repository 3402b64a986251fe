// Runs the benchmark once with default settings; tools/bunnymark.py writes its own main script
// with the settings of each run.
var game = require("./bunnymark.js").start({ n: 10000, size: 32, frames: 200, warmup: 20, seed: 1, mode: "idiom" });

function loop() {
    return game.frame();
}
