# Under a real X server of its own (Xvfb), with no window manager and under
# evilwm: a resizable 320 x 240 game whose square crosses the scene for ever
# is resized to 640 x 480, then switched to full screen with Alt+Enter. What
# the window shows is read back from the X server whole, every pixel:
#  - while the square moves, each capture is the scene scaled to the window
#    (the four quarters exactly, the square's rows all alike, the square as
#    wide and as tall as the window's scale makes it), and the captures keep
#    changing: a GPU window shown by parts of its back buffer must follow its
#    new size, and a part copied a row short leaves a row unlike the others;
#  - [var system=fullscreen] says 1 under evilwm, and never without a window
#    manager, which leaves the window as it is;
#  - once the square rests, the GPU renderer's capture equals the software
#    renderer's, pixel for pixel;
#  - standard error has no X error line.
# Usage: window_follows_test.py ENGINE WINDOW_PIXELS
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "games"))
from captures import ppm_rows  # noqa: E402

LOGICAL = (320, 240)
QUARTERS = ((0xC0, 0x30, 0x20), (0x30, 0xA0, 0x40), (0x20, 0x40, 0xC0), (0xD0, 0xC0, 0x30))
SQUARE = (40, 40, 40)      # logical top, width and height
WHITE = (255, 255, 255)
SCREEN = (1024, 768)       # of the X server: full screen under evilwm

# The files that say where the script stands are written when the script
# comes to them: a [lua] block would run as the file is read.
SCRIPT = """[lua]
function mark(engine, attributes) io.open(attributes.name, "w"):close() end
[/lua]
[lyc id=q0 width=160 height=120 color=0xc03020]
[lyc id=q1 width=160 height=120 color=0x30a040]
[lyprop id=q1 left=160]
[lyc id=q2 width=160 height=120 color=0x2040c0]
[lyprop id=q2 top=120]
[lyc id=q3 width=160 height=120 color=0xd0c030]
[lyprop id=q3 left=160 top=120]
[lyc id=sq width=40 height=40 color=0xffffff]
[lyprop id=sq top=40]
[trans type=0]
[lytween id=sq param=left from=0 to=280 time=1000 loop=-1]
[calllua function=mark name=ready]
*moving
[wait time=50]
[var name=full system=fullscreen]
[if estimate="$full==1"][calllua function=mark name=full][/if]
[var name=stop system=file_exists file=stop]
[if estimate="$stop==0"][jump label=moving][/if]
[lytweendel id=sq]
[wait time=300]
[calllua function=mark name=resting]
*resting
[wait time=1000]
[jump label=resting]
"""


class Failure(Exception):
    pass


def check_scaled(capture, label):
    """The scene scaled into a window of the capture's size, with the square
    wherever it is along its rows: every pixel is looked at."""
    width, height, _, rows = capture
    scale = min(width / LOGICAL[0], height / LOGICAL[1])
    left, top = (width - LOGICAL[0] * scale) / 2, (height - LOGICAL[1] * scale) / 2

    rows_of = {}  # the scene's row by the band of the scene it crosses: above, top half, bottom half, below

    def background(y):
        ly = (y + 0.5 - top) / scale
        band = -1 if ly < 0 else 2 if ly >= LOGICAL[1] else int(ly >= 120)
        if band not in rows_of:
            row = bytearray()
            for x in range(width):
                lx = (x + 0.5 - left) / scale
                inside = band in (0, 1) and 0 <= lx < LOGICAL[0]
                row += bytes(QUARTERS[(lx >= 160) + 2 * band] if inside else (0, 0, 0))
            rows_of[band] = bytes(row)
        return rows_of[band]

    first = round(top + SQUARE[0] * scale)
    last = round(top + (SQUARE[0] + SQUARE[2]) * scale)  # excluded
    for y in range(height):
        if not first <= y < last and rows[y] != background(y):
            raise Failure("%s: row %d of %dx%d is not the scene's" % (label, y, width, height))
    for y in range(first + 1, last):
        if rows[y] != rows[first]:
            raise Failure("%s: row %d of the square differs from its first, row %d" % (label, y, first))
    # Along the square's rows: the scene but for one run of white, whose
    # ends may be blended with the scene (the square stands between pixels).
    expected = background(first)
    differs = [x for x in range(width) if rows[first][3 * x:3 * x + 3] != expected[3 * x:3 * x + 3]]
    if not differs:
        raise Failure("%s: no square in row %d" % (label, first))
    run = differs[-1] - differs[0] + 1
    white = [x for x in differs if tuple(rows[first][3 * x:3 * x + 3]) == WHITE]
    wanted = SQUARE[1] * scale
    if len(differs) != run or not wanted - 1 <= run <= wanted + 2 or len(white) < run - 2:
        raise Failure("%s: the square's row %d differs from the scene in %d pixels from x %d to %d, %d white;"
                      " a square %.1f wide was expected" % (label, first, len(differs), differs[0], differs[-1],
                                                             len(white), wanted))


class Game:
    def __init__(self, engine, pixels, renderer, display):
        self.folder = tempfile.mkdtemp(prefix="window_follows-")
        self.pixels, self.renderer, self.captures = pixels, renderer, 0
        with open(os.path.join(self.folder, "system.ini"), "w") as f:
            f.write("[WINDOWS]\nWIDTH=320\nHEIGHT=240\nRESIZABLE=1\nCHARSET=UTF-8\n")
        with open(os.path.join(self.folder, "main.iet"), "w") as f:
            f.write(SCRIPT)
        shutil.copy(engine, os.path.join(self.folder, "velmora"))
        self.env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                        VELMORA_NO_MESSAGEBOX="1", XDG_DATA_HOME=os.path.join(self.folder, "data"))
        self.stderr = open(os.path.join(self.folder, "stderr.log"), "w")
        switch = ["-fsr"] if renderer == "software" else []
        self.process = subprocess.Popen(["./velmora"] + switch, cwd=self.folder, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.wait_for_file("ready", "the game never came to rest")
        # by then the window is the one that stays
        self.window = self.xdo("search", "--all", "--pid", str(self.process.pid), "--class", "Velmora").split()[-1]
        self.xdo("windowmove", self.window, "0", "0")  # X reads back only what lies on the screen

    def wait_for_file(self, name, failure, seconds=40):
        for _ in range(seconds * 10):
            if os.path.exists(os.path.join(self.folder, name)):
                return
            if self.process.poll() is not None:
                raise Failure("%s: the game ended with %d" % (self.renderer, self.process.returncode))
            time.sleep(0.1)
        raise Failure("%s: %s" % (self.renderer, failure))

    def xdo(self, *words):
        return subprocess.run(["xdotool"] + list(words), env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def capture(self):
        name = os.path.join(self.folder, "capture%d.ppm" % self.captures)
        self.captures += 1
        subprocess.run([self.pixels, self.window, "-o", name], env=self.env, check=True)
        return ppm_rows(name)

    def wait_for_size(self, size, seconds=20):
        for _ in range(seconds * 4):
            if self.capture()[:2] == size:
                return
            time.sleep(0.25)
        raise Failure("%s: the window never became %dx%d" % (self.renderer, *size))

    def settle(self, label, seconds=20):
        """Waits until the window shows the scene at its size: the engine draws
        for a new size only once the window system has told it."""
        for _ in range(seconds * 4):
            try:
                return check_scaled(self.capture(), "%s, %s" % (self.renderer, label))
            except Failure as failure:
                last = failure
            time.sleep(0.25)
        raise last

    def moving_captures(self, label):
        """Three captures 0.4 s apart, each the scene scaled, each unlike the one before."""
        last = None
        for i in range(3):
            capture = self.capture()
            check_scaled(capture, "%s, %s, capture %d" % (self.renderer, label, i + 1))
            if capture == last:
                raise Failure("%s, %s: capture %d is the one before: the animation does not show" % (
                    self.renderer, label, i + 1))
            last = capture
            time.sleep(0.4)

    def play(self, size, manager):
        """The resize and the switch to full screen (which the game says only
        once a window manager has made it); the capture at rest."""
        time.sleep(1.5)  # frames enough for the GPU renderer to show parts of its back buffer
        self.xdo("windowsize", self.window, "640", "480")
        self.wait_for_size((640, 480))
        self.settle("640x480")
        if self.renderer == "gpu":
            self.moving_captures("640x480")
        self.xdo("windowfocus", self.window)
        self.xdo("key", "alt+Return")
        if manager:
            self.wait_for_file("full", "Alt+Enter never switched to full screen")
        self.wait_for_size(size)
        self.settle("full screen")
        if not manager and os.path.exists(os.path.join(self.folder, "full")):
            raise Failure("%s: the game says full screen, with no window manager to make it so" % self.renderer)
        if self.renderer == "gpu":
            self.moving_captures("full screen")
        open(os.path.join(self.folder, "stop"), "w").close()
        self.wait_for_file("resting", "the square never rested")
        time.sleep(0.5)
        rest = self.capture()
        check_scaled(rest, "%s at rest" % self.renderer)
        return rest

    def end(self, failed):
        """The game ended; its folder (the captures) kept when it failed."""
        self.process.kill()
        self.process.wait()
        self.stderr.close()
        with open(os.path.join(self.folder, "stderr.log"), encoding="utf-8", errors="replace") as f:
            errors = [line for line in f if "X error" in line]
        if failed or errors:
            print("window_follows_test: %s kept in %s, with %d X error lines" % (
                self.renderer, self.folder, len(errors)), file=sys.stderr)
        else:
            shutil.rmtree(self.folder)
        if errors and not failed:
            raise Failure("%s: %d X error lines, the first: %s" % (self.renderer, len(errors), errors[0].strip()))


def x_server():
    """An Xvfb of its own and its display name."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        raise Failure("no X server")
    return server, ":" + number


def run_case(engine, pixels, manager):
    server, display = x_server()
    wm = None
    try:
        if manager:
            wm = subprocess.Popen(["evilwm", "-fn", "*"], env=dict(os.environ, DISPLAY=display),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
        # Without a window manager nobody answers the switch: the window keeps its size.
        size = SCREEN if manager else (640, 480)
        rests = {}
        for renderer in ("gpu", "software"):
            game = Game(engine, pixels, renderer, display)
            failed = True
            try:
                rests[renderer] = game.play(size, manager)
                failed = False
            finally:
                game.end(failed)
        if rests["gpu"] != rests["software"]:
            height, gpu, software = rests["gpu"][1], rests["gpu"][3], rests["software"][3]
            row = next(y for y in range(height) if gpu[y] != software[y])
            raise Failure("at rest the GPU renderer's window differs from the software renderer's, first in row %d"
                          % row)
    finally:
        for process in (wm, server):
            if process:
                process.kill()
                process.wait()


def main():
    engine, pixels = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = False
    for manager in (False, True):
        label = "under evilwm" if manager else "without a window manager"
        try:
            run_case(engine, pixels, manager)
            print("window_follows_test %s: ok" % label, file=sys.stderr)
        except (Failure, subprocess.CalledProcessError) as error:
            print("window_follows_test %s: %s" % (label, error), file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
