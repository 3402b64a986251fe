#!/usr/bin/env python3
"""End-to-end tests of the demo project and of the README's example, run as a user runs them:
the release host started on a project under a private Xvfb server, driven with xdotool key
presses, the screen captured with xwd and its pixels checked, then Escape to quit.

Usage: e2e.py --host <path to tovrajs> CASE
CASE is one of: game, close-window, readme-example, error-report, debugger.
Screenshots are saved as PNG files in the current directory (e2e-<case>-<step>.png).
"""
import argparse
import ctypes
import ctypes.util
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import time

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_ROOT, "tools"))
import make_demo_assets as assets  # noqa: E402  (the palette the atlas was painted with)

SCREEN = "1024x768x24"
ERROR_WORDS = re.compile(r"error|fatal|exception", re.IGNORECASE)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---------------------------------------------------------------------------------------------
# X server, host process, keys and screenshots

class XServer:
    """A private Xvfb on a display number it picks itself (-displayfd), so tests can run in
    parallel with each other and with whatever display the caller has."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number.isdigit(), "Xvfb did not report a display number")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def xdotool(x, *args):
    result = subprocess.run(["xdotool", *args], env=x.env, capture_output=True, text=True, timeout=20)
    check(result.returncode == 0, f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


class Host:
    """A host program running one project, its output kept in files."""

    def __init__(self, host, *arguments, env, workdir, cwd=None):
        self.stdout_path = os.path.join(workdir, "host.stdout")
        self.stderr_path = os.path.join(workdir, "host.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([host, *arguments], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err)

    def output(self):
        with open(self.stdout_path, errors="replace") as out, open(self.stderr_path, errors="replace") as err:
            return out.read(), err.read()

    def describe(self):
        out, err = self.output()
        return f"\n--- host stdout ---\n{out}--- host stderr ---\n{err}"

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure(f"the host did not exit within {timeout} s" + self.describe())

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Screenshot:
    """The screen read with `xwd -root`, decoded from the XWD format (ZPixmap), cut to one
    window's rectangle and kept as RGB bytes, row after row."""

    def __init__(self, x, window):
        data = subprocess.run(["xwd", "-root", "-silent"], env=x.env, capture_output=True,
                              timeout=20, check=True).stdout
        fields = struct.unpack(">25I", data[:100])
        header_size, pixmap_format = fields[0], fields[2]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        masks, colors = fields[14:17], fields[19]
        size = bits_per_pixel // 8
        check(pixmap_format == 2 and bits_per_pixel in (24, 32) and
              all(m in (0xFF << 8 * k for k in range(size)) for m in masks),
              f"unexpected XWD layout: format {pixmap_format}, {bits_per_pixel} bits per pixel, masks {masks}")
        # Where each channel's byte lies within a pixel's bytes.
        offsets = [(m.bit_length() - 1) // 8 for m in masks]
        if byte_order != 0:
            offsets = [size - 1 - k for k in offsets]
        pixels = data[header_size + 12 * colors:]
        self.width, self.height = window.width, window.height
        self.rgb = bytearray(3 * self.width * self.height)
        for row in range(self.height):
            begin = (window.top + row) * bytes_per_line + window.left * size
            line = pixels[begin:begin + self.width * size]
            out = 3 * self.width * row
            for channel, offset in enumerate(offsets):
                self.rgb[out + channel:out + 3 * self.width:3] = line[offset::size]

    def pixel(self, wx, wy):
        i = 3 * (wy * self.width + wx)
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        stride = 3 * self.width
        scanlines = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(assets.encode_png(self.width, self.height, scanlines, rgba=False))


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(x, window_id):
    """Asks the window to close as a window manager's close button does: a WM_DELETE_WINDOW
    message of the WM_PROTOCOLS protocol (xdotool has no command for it)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(x.display.encode())
    check(display, f"cannot open display {x.display}")
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window_id)
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        check(xlib.XSendEvent(display, int(window_id), 0, 0, ctypes.byref(event)), "XSendEvent failed")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def close_to(actual, expected, tolerance=4):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def rgb_of(vec4):
    return tuple(round(c * 255) for c in vec4)


class Window:
    """Where a project's window is on the screen; pixel reads are relative to it."""

    def __init__(self, x, title, host, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            if host.process.poll() is not None:
                raise Failure(f"the host exited with status {host.process.returncode} before its "
                              f"window appeared" + host.describe())
            found = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"],
                                   env=x.env, capture_output=True, text=True, timeout=20)
            if found.returncode == 0 and found.stdout.split():
                self.id = found.stdout.split()[0]
                break
            check(time.monotonic() < deadline, f"no window titled {title!r} within {timeout} s" + host.describe())
            time.sleep(0.1)
        geometry = dict(line.split("=", 1) for line in
                        xdotool(x, "getwindowgeometry", "--shell", self.id).split())
        self.left, self.top = int(geometry["X"]), int(geometry["Y"])
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # No window manager runs: give the window the keyboard focus and the pointer.
        xdotool(x, "windowfocus", "--sync", self.id)
        xdotool(x, "mousemove", "--window", self.id, "1", "1")

    def screenshot(self, x):
        return Screenshot(x, self)


def count(shot, colour, x0, y0, x1, y1, step=1, tolerance=4):
    """How many sampled pixels of the window rectangle [x0, x1) x [y0, y1) are close to the colour."""
    hits = total = 0
    for wy in range(y0, y1, step):
        for wx in range(x0, x1, step):
            total += 1
            hits += close_to(shot.pixel(wx, wy), colour, tolerance)
    return hits, total


def wait_for_frame(x, window, host, is_drawn, name, timeout=30):
    """Takes screenshots until is_drawn(shot) holds: the first frames may not be there yet."""
    deadline = time.monotonic() + timeout
    while True:
        if host.process.poll() is not None:
            raise Failure(f"the host exited with status {host.process.returncode}" + host.describe())
        shot = window.screenshot(x)
        if is_drawn(shot):
            return shot
        if time.monotonic() > deadline:
            shot.save_png(name)
            raise Failure(f"the expected picture did not appear within {timeout} s; see {name}" + host.describe())
        time.sleep(0.1)


def expect_clean_exit(host):
    status = host.wait(timeout=30)
    out, err = host.output()
    check(status == 0, f"the host exited with status {status}" + host.describe())
    errors = [line for line in (out + err).splitlines() if ERROR_WORDS.search(line)]
    check(not errors, "the host printed errors:\n" + "\n".join(errors))


# ---------------------------------------------------------------------------------------------
# Cases

# What demo/main.js draws, in window pixels (the 320 x 240 canvas is shown twice as large).
ZOOM = 2
GAME_BACKGROUND = rgb_of((0.07, 0.09, 0.18))
HELP_GREY = rgb_of((0.6, 0.65, 0.75))
PLAYER_BODY = assets.PALETTE["G"][:3]
GRASS = assets.PALETTE["T"][:3]
HEART = assets.PALETTE["P"][:3]
WHITE = (255, 255, 255)
PLAYER_ROW = (208 + 7) * ZOOM + 1   # a row of the basket's art that is body colour from end to end
GRASS_ROW = 220 * ZOOM + 1


def player_centre(window, shot):
    """Centre x of the basket's body colour on its row, or None when the row has none."""
    xs = [wx for wx in range(window.width) if close_to(shot.pixel(wx, PLAYER_ROW), PLAYER_BODY)]
    return (xs[0] + xs[-1]) / 2 if xs else None


def hold_key(x, key, seconds):
    xdotool(x, "keydown", key)
    time.sleep(seconds)
    xdotool(x, "keyup", key)


def case_game(args, x, workdir):
    # Started as the README's main command starts it: from the repository, no project given. The
    # game's chime plays on OpenAL's null output: test machines have no sound card.
    host = Host(args.host, env=dict(x.env, ALSOFT_DRIVERS="null"), workdir=workdir, cwd=SOURCE_ROOT)
    try:
        window = Window(x, "Star Catcher", host)
        check((window.width, window.height) == (640, 480), f"window size {window.width} x {window.height}")

        def drawn(shot):
            return close_to(shot.pixel(4, 100), GAME_BACKGROUND) and player_centre(window, shot) is not None

        shot = wait_for_frame(x, window, host, drawn, "e2e-game-start.png")
        shot.save_png("e2e-game-start.png")

        # The sky is background colour, apart from the few stars and rocks falling through it.
        hits, total = count(shot, GAME_BACKGROUND, 0, 60, 640, 400, step=8)
        check(hits > 0.8 * total, f"only {hits} of {total} sky samples have the background colour")
        hits, total = count(shot, GRASS, 0, GRASS_ROW, 640, GRASS_ROW + 1)
        check(hits == total, f"only {hits} of {total} pixels of the grass row are grass")
        hits, _ = count(shot, HEART, 560, 6, 640, 20)
        check(hits >= 3 * 100, f"three hearts expected at the top right, found {hits} heart pixels")
        hits, _ = count(shot, WHITE, 0, 6, 300, 22)
        check(hits >= 100, f"the score line should be printed in white, found {hits} white pixels")
        hits, _ = count(shot, HELP_GREY, 0, 460, 640, 478)
        check(hits >= 100, f"the help line should be printed in grey, found {hits} grey pixels")
        start = player_centre(window, shot)
        check(abs(start - 320) <= 2, f"the basket starts at x {start}, not in the middle")

        hold_key(x, "a", 0.6)
        shot = wait_for_frame(x, window, host, lambda s: player_centre(window, s) is not None, "e2e-game-left.png")
        shot.save_png("e2e-game-left.png")
        left = player_centre(window, shot)
        check(left < start - 20, f"holding A should move the basket left: x {start} -> {left}")

        hold_key(x, "Right", 0.4)
        shot = wait_for_frame(x, window, host, lambda s: player_centre(window, s) is not None, "e2e-game-right.png")
        shot.save_png("e2e-game-right.png")
        right = player_centre(window, shot)
        check(right > left + 10, f"holding the right arrow should move the basket right: x {left} -> {right}")

        xdotool(x, "key", "Escape")
        expect_clean_exit(host)
    finally:
        host.kill()


def case_close_window(args, x, workdir):
    """Closing the window ends the game as Escape does. No audio output opens here (OpenAL is
    given only ALSA, asked for a PCM that ALSA does not know, as on a machine without a sound
    card): the game runs silent and says so in one line, and the audio libraries print nothing
    of their own."""
    conf = os.path.join(workdir, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers = alsa\n[alsa]\ndevice = tovra_no_such_pcm\n")
    env = dict(x.env, ALSOFT_CONF=conf)
    for name in ("ALSOFT_DRIVERS", "ALSOFT_LOGLEVEL"):
        env.pop(name, None)
    host = Host(args.host, os.path.join(SOURCE_ROOT, "demo"), env=env, workdir=workdir)
    try:
        window = Window(x, "Star Catcher", host)
        wait_for_frame(x, window, host, lambda s: player_centre(window, s) is not None, "e2e-close-window.png")
        close_window(x, window.id)
        expect_clean_exit(host)
        out, err = host.output()
        audio = [line for line in (out + err).splitlines() if re.search(r"sound|audio|ALSA|AL lib", line, re.I)]
        check(len(audio) == 1 and audio[0].startswith("No sound: No audio output device could be opened "),
              "one line about the missing sound expected, found:\n" + "\n".join(audio))
    finally:
        host.kill()


def readme_blocks():
    """The setup.json and main.js of the README's "Writing a game" example."""
    with open(os.path.join(SOURCE_ROOT, "README.md")) as f:
        readme = f.read()
    section = re.search(r"^## Writing a game\n(.*?)(?=^## |\Z)", readme, re.MULTILINE | re.DOTALL)
    check(section, "README.md has no section \"Writing a game\"")
    blocks = dict(re.findall(r"^```(json|js)\n(.*?)^```", section.group(1), re.MULTILINE | re.DOTALL))
    check("json" in blocks and "js" in blocks, "the README section lacks its json or js example block")
    return blocks["json"], blocks["js"]


def case_readme_example(args, x, workdir):
    setup, script = readme_blocks()
    project = os.path.join(workdir, "example")
    os.makedirs(project)
    with open(os.path.join(project, "setup.json"), "w") as f:
        f.write(setup)
    with open(os.path.join(project, "main.js"), "w") as f:
        f.write(script)

    host = Host(args.host, project, env=x.env, workdir=workdir)
    try:
        window = Window(x, "Hello", host)
        background, box = rgb_of((0, 0, 0.3)), rgb_of((1, 0.5, 0))

        def drawn(shot):
            return (count(shot, box, 0, 100, 320, 140, step=2)[0] > 0 and
                    close_to(shot.pixel(160, 20), background))

        shot = wait_for_frame(x, window, host, drawn, "e2e-readme-example.png")
        shot.save_png("e2e-readme-example.png")
        xdotool(x, "key", "Escape")
        expect_clean_exit(host)
    finally:
        host.kill()


def case_error_report(args, x, workdir):
    """Script errors are reported with the script's file name and line, as the README says: an
    error in the main script is printed and the loop still starts, a native error can be
    caught, an error thrown by loop() is fatal."""
    project = os.path.join(workdir, "broken")
    os.makedirs(project)
    with open(os.path.join(project, "setup.json"), "w") as f:
        f.write('{"main": "main.js"}\n')
    with open(os.path.join(project, "main.js"), "w") as f:
        f.write('var core = require("tovra-core");\n'
                'try { core.fs.openFile("missing.png"); } catch (e) { core.print_error("caught: " + e.message); }\n'
                'var frames = 0;\n'
                'var position = new core.Vec2("1", 2);\n'
                'function loop() {\n'
                '    frames += 1;\n'
                '    if (frames === 3) undefinedFunction();\n'
                '}\n')
    host = Host(args.host, project, env=x.env, workdir=workdir)
    status = host.wait(timeout=30)
    lines = host.output()[1].splitlines()
    expected = ["caught: Failed to open file: " + os.path.join(project, "missing.png"),
                "main.js(4): TypeError: No matching function overload found.",
                "Fatal error: main.js(7): ReferenceError: identifier 'undefinedFunction' undefined"]
    check(status == 1, f"expected exit status 1, got {status}" + host.describe())
    for line in expected:
        check(line in lines, f"missing line {line!r}" + host.describe())


def case_debugger(args, x, workdir):
    """The debug flavour waits for a debugger client on 127.0.0.1 before any script runs, as
    the README says; once the client leaves, the project runs."""
    project = os.path.join(workdir, "stops")
    os.makedirs(project)
    with open(os.path.join(project, "setup.json"), "w") as f:
        f.write('{"main": "main.js"}\n')
    with open(os.path.join(project, "main.js"), "w") as f:
        f.write('function loop() { return false; }\n')
    with socket.socket() as probe:  # a port that is free now
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    debug_host = os.path.join(os.path.dirname(args.host), "tovrajs-dbg")
    host = Host(debug_host, "--debug-port", str(port), project, env=x.env, workdir=workdir)
    try:
        deadline = time.monotonic() + 30
        while True:
            check(host.process.poll() is None, "the debug host exited before a client connected" + host.describe())
            try:
                client = socket.create_connection(("127.0.0.1", port), timeout=10)
                break
            except ConnectionRefusedError:
                check(time.monotonic() < deadline, f"nothing listens on 127.0.0.1:{port}" + host.describe())
                time.sleep(0.1)
        with client:
            # The protocol starts with the engine's version identification line.
            greeting = client.makefile("rb").readline()
            check(greeting.startswith(b"2 "), f"unexpected debugger greeting {greeting!r}")
        expect_clean_exit(host)
        out, _ = host.output()
        check(f"Debugger waiting for connection (port: {port})..." in out.splitlines(),
              "the waiting line is missing" + host.describe())
    finally:
        host.kill()


CASES = {"game": case_game, "close-window": case_close_window, "readme-example": case_readme_example,
         "error-report": case_error_report, "debugger": case_debugger}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the release host program, tovrajs")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    x = XServer()
    try:
        with tempfile.TemporaryDirectory(prefix="tovra-e2e-") as workdir:
            CASES[args.case](args, x, workdir)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        x.close()
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
