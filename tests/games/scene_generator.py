# Random scenes, each played with the checking mode of skipped frames on
# both renderers: a scene fails on any line of the mode, and on any capture
# that differs, to the last bit, from the same capture with the mode off.
#   python3 scene_generator.py ENGINE FIRST_SEED COUNT [KEEP_FOLDER]
# A seed writes one game from a small grammar: layers with and without
# pictures, translucency, moves, deletes, flips, tweens, cross-fades, text
# whose characters fade in, and sliders made and taken away; under a real X
# server (DISPLAY set, with xdotool) also click waits at which a player hides
# the window and shows it again, opens the back-log and closes it, or
# resizes the window, and text fields in which the player moves the sliders
# with the pointer and types before Enter, the values printed after. Captures
# are taken at rest, when every tween, fade and reveal has ended. Where the
# player resizes the window, what the window shows is read back from the X
# server too (VELMORA_WINDOW_PIXELS names the reader): with the mode on and
# off alike to the last bit, and alike on both renderers but for their
# scaling's rounding. No run may meet an X error.
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from captures import Capture, difference  # noqa: E402
from png_data import write  # noqa: E402
import seeds  # noqa: E402

CHECK_LINE = "描画を省いたフレーム"  # the mode's line (docs/messages.md)
REST = 800            # ms: longer than any tween or cross-fade below
FADE = 1.4            # s: layers step aside and back over a second
WITH_PLAYER = bool(os.environ.get("DISPLAY")) and shutil.which("xdotool") is not None
WINDOW_PIXELS = os.environ.get("VELMORA_WINDOW_PIXELS")
# The renderers scale a resized scene each its own way: the channels of a
# pixel may differ by this much, and this share of the pixels by more (edges).
RENDERERS_TOLERANCE, RENDERERS_OUTLIERS = 16, 0.01


class Scene:
    """One game: its settings, pictures and script, and the player's part."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.width, self.height = self.rng.choice([(160, 120), (200, 150), (240, 160)])
        self.lines = ["[&linetag allow=0]"]
        self.layers = []          # ids made and not deleted
        self.captures = 0
        self.actions = []         # what the player does at each click wait or text field
        self.made = 0
        self.sliders = {}         # id -> Slider, for those made and not taken away
        self.made_sliders = 0
        self.fields = 0

    def pictures(self):
        w, h = self.width, self.height
        write("bg.png", w, h, 2, lambda x, y: (x * 255 // w, 90, y * 255 // h))
        write("flat.png", w, h, 2, lambda x, y: (32, 48, 64))
        write("box.png", 30, 20, 2, lambda x, y: (200, 50, 20))
        # a round picture whose edge fades out
        write("ball.png", 24, 24, 6,
              lambda x, y: (250, 240, 90, max(0, 255 - int(20 * max(0, abs(x - 11.5) + abs(y - 11.5) - 8)))))
        # sliders' tracks and knobs; a knob stands out of its track across it
        write("track.png", Slider.LENGTH, Slider.THICKNESS, 2, lambda x, y: (200, 200, 210))
        write("column.png", Slider.THICKNESS, Slider.LENGTH, 2, lambda x, y: (200, 200, 210))
        write("knob.png", Slider.KNOB, Slider.KNOB_ACROSS, 6, lambda x, y: (240, 60, 60, 255 if y < 14 else 160))
        write("cap.png", Slider.KNOB_ACROSS, Slider.KNOB, 6, lambda x, y: (240, 60, 60, 255 if x < 14 else 160))

    def tag(self, text):
        self.lines.append(text)

    def capture(self):
        self.tag("[wait scenario=1]")  # the text shown whole, whatever a busy machine did to the frames
        self.tag("[wait time=%d]" % REST)
        self.tag("[takess]")
        self.tag("[savess file=s%02d]" % self.captures)
        self.captures += 1

    def new_layer(self):
        self.made += 1
        layer = "%d.l%d" % ((self.made - 1) % 6 + 1, self.made)  # the first six stand in the hide lists
        if self.rng.random() < 0.6:
            self.tag("[lyc id=%s file=%s]" % (layer, self.rng.choice(["bg.png", "flat.png", "box.png", "ball.png"])))
        else:
            self.tag("[lyc id=%s width=%d height=%d color=0x%06x]" % (
                layer, self.rng.randint(4, 60), self.rng.randint(4, 60), self.rng.randrange(1 << 24)))
        self.tag("[lyprop id=%s left=%d top=%d]" % (layer, self.rng.randint(-10, self.width - 10),
                                                    self.rng.randint(-10, self.height - 10)))
        if self.rng.random() < 0.4:
            self.tag("[lyprop id=%s alpha=%d]" % (layer, self.rng.choice([0, 1, 60, 100, 180, 254])))
        self.layers.append(layer)

    def step(self):
        rng = self.rng
        kinds = ["layer", "move", "alpha", "visible", "delete", "flip", "tween", "trans", "text", "capture",
                 "slider"]
        if self.sliders:
            kinds += ["uidel"]
        if WITH_PLAYER and len(self.actions) < 2:  # each costs seconds of fades
            kinds += ["player"] + (["field"] if self.sliders else [])
        kind = rng.choice(kinds)
        if kind == "slider":
            return self.new_slider()
        if kind == "uidel":
            self.tag("[uidel id=%s]" % self.sliders.pop(rng.choice(sorted(self.sliders))).id)
            return
        if kind == "field":
            return self.field()
        if kind == "layer" or not self.layers:
            return self.new_layer()
        layer = rng.choice(self.layers)
        if kind == "move":
            self.tag("[lyprop id=%s %s=%d]" % (layer, rng.choice(["left", "top"]), rng.randint(-20, self.width)))
        elif kind == "alpha":
            self.tag("[lyprop id=%s alpha=%d]" % (layer, rng.randint(0, 255)))
        elif kind == "visible":
            self.tag("[lyprop id=%s visible=%d]" % (layer, rng.randint(0, 1)))
        elif kind == "delete":
            self.tag("[lydel id=%s]" % layer)
            self.layers.remove(layer)
        elif kind == "flip":
            self.tag("[flip]")
        elif kind == "tween":
            param = rng.choice(["alpha", "left", "top"])
            ends = (rng.randint(0, 255), rng.randint(0, 255)) if param == "alpha" else (
                rng.randint(-20, self.width), rng.randint(-20, self.width))
            self.tag("[lytween id=%s param=%s from=%d to=%d time=%d sync=%d]" % (
                layer, param, ends[0], ends[1], rng.randint(50, 300), rng.randint(0, 1)))
        elif kind == "trans":
            self.tag("[trans type=1 time=%d]" % rng.randint(50, 300))
        elif kind == "text":
            self.tag("[print data=\"%s\"]" % rng.choice(["Hello.", "A line.", "Here we go."]))
        elif kind == "capture":
            self.capture()
        elif kind == "player":
            self.tag("[print data=\"Wait.\"]")
            self.tag("[@]")
            self.tag("[rp]")
            self.actions.append(rng.choice(["hide", "backlog", "resize", "click"]))

    def new_slider(self):
        rng = self.rng
        self.made_sliders += 1
        slider = Slider("s%d" % self.made_sliders, rng.random() < 0.3, rng.choice([(0, 100), (0, 7), (20, 120)]))
        # its extent across the screen, clear of the text field at the top and the message window at the bottom
        wide, tall = (Slider.KNOB_ACROSS, Slider.LENGTH) if slider.vertical else (Slider.LENGTH, Slider.KNOB_ACROSS)
        slider.x = rng.randint(4, self.width - wide - 4)
        slider.y = rng.randint(22, self.height - 36 - tall)
        start = rng.randint(slider.low, slider.high)
        self.tag("[var name=t.%s data=%d]" % (slider.id, start))
        slider.knob = (start - slider.low) * (Slider.LENGTH - Slider.KNOB) / max(1, slider.high - slider.low)
        self.tag("[slider id=%s x=%d y=%d %s=1 background_path=%s controller_path=%s var_min=%d var_max=%d "
                 "var_name=t.%s]" % (slider.id, slider.x, slider.y, "height" if slider.vertical else "width",
                                     "column.png" if slider.vertical else "track.png",
                                     "cap.png" if slider.vertical else "knob.png", slider.low, slider.high, slider.id))
        self.sliders[slider.id] = slider

    def field(self):
        """A text field the player types into after moving every slider; the values are printed after Enter."""
        rng = self.rng
        self.fields += 1
        name = "t.f%d" % self.fields
        default = rng.choice(["", ' default="Sam"'])
        self.tag("[ime type=field left=4 top=4 width=%d height=14 varname=%s%s]" % (self.width // 2, name, default))
        self.tag("[rp]")
        self.tag("[print data=\"$%s\"]" % name)
        sliders = sorted(self.sliders.values(), key=lambda slider: slider.id)
        gestures = []
        for slider in sliders:
            gestures += [slider.gesture(rng, "drag"), slider.gesture(rng, rng.choice(["tap", "press"]))]
            self.tag("[print data=\"$t.%s\"]" % slider.id)
        self.actions.append(("field", '"$%s"' % name, gestures, rng.choice(["", "ab", "ab\b"])))

    def script(self):
        hidden = "1.l1,2.l2,3.l3,4.l4,5.l5,6.l6"  # some of the layers that will be made
        self.lines += [
            "[lua]", 'dofile("camera.lua")', "[/lua]", "[calllua function=start]",
            "[fontdefault size=12 left=4 top=%d width=%d height=30 color=0xffffff]" % (
                self.height - 34, self.width - 8),
            "[fontinit]",
            "[scetween mode=add type=in param=alpha diff=-255 time=100 delay=20]",
            "[hide allow=1 window=%s]" % hidden,
            "[chgmsg id=log]", "[/chgmsg]",
            "[backlog allow=1 messagelayer=log hide=%s]" % hidden,
        ]
        for _ in range(self.rng.randint(6, 16)):
            self.step()
        self.capture()
        self.tag("[exit]")
        return "\n".join(self.lines) + "\n"


class Slider:
    """A slider of the scene, as far as the player needs it: where to press and
    where its knob is. Lengths in logical pixels; positions along its axis."""
    LENGTH, THICKNESS = 60, 6      # the track
    KNOB, KNOB_ACROSS = 9, 20      # the knob, standing out of the track by 14

    def __init__(self, id, vertical, bounds):
        self.id, self.vertical = id, vertical
        self.low, self.high = bounds
        self.x = self.y = 0
        self.knob = 0.0            # the knob's start from the track's, as far as the player can tell

    def point(self, along, across):
        """The logical pixel at along/across from the track's corner."""
        return (self.x + across, self.y + along) if self.vertical else (self.x + along, self.y + across)

    def gesture(self, rng, kind):
        """Where the player does kind to this slider: (kind, points). A tap or a
        press on the track away from the knob brings the knob's centre there; a
        drag takes the knob by its part outside the track."""
        travel = self.LENGTH - self.KNOB
        if kind == "drag":
            grip = self.knob + self.KNOB // 2
            start = self.point(int(grip), self.THICKNESS + 7)
            to = rng.randint(-10, self.LENGTH + 10)
            self.knob = min(max(self.knob + to - int(grip), 0.0), travel)
            return kind, [start, self.point(to, self.THICKNESS + 7)]
        away = [t for t in range(self.LENGTH) if not self.knob - 3 <= t <= self.knob + self.KNOB + 3]
        at = rng.choice(away)
        self.knob = min(max(at + 0.5 - self.KNOB / 2, 0.0), travel)
        return kind, [self.point(at, self.THICKNESS // 2)]


class Player:
    """Gives the player's input at each click wait of a run under X."""

    def __init__(self, log, actions, size):
        self.log, self.actions, self.size, self.window = log, actions, size, None
        self.window_size = size

    def reached(self, text, times, limit=30):
        end = time.time() + limit
        while time.time() < end:
            try:
                with open(self.log, encoding="utf-8", errors="replace") as f:
                    if f.read().count(text) >= times:
                        return True
            except OSError:
                pass
            time.sleep(0.05)
        return False

    def find_window(self):
        last = None
        for _ in range(80):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Velmora"],
                                   capture_output=True, text=True).stdout.split()
            if found and found[-1] == last:
                self.window = last
                subprocess.run(["xdotool", "windowfocus", "--sync", last], capture_output=True)
                return
            last = found[-1] if found else None
            time.sleep(0.25)
        raise RuntimeError("no game window")

    def xdo(self, *words):
        subprocess.run(["xdotool"] + list(words), check=True)
        time.sleep(0.3)

    def click(self):
        self.xdo("mousemove", "--window", self.window, "10", "10")
        self.xdo("click", "1")

    def shoot(self, name):
        with open("shot.request.tmp", "w") as f:
            f.write(name + "\n")
        os.rename("shot.request.tmp", "shot.request")
        for _ in range(200):
            if os.path.exists("save/%s.png" % name):
                return
            time.sleep(0.05)
        raise RuntimeError("no capture " + name)

    def read_window(self, name):
        """What the window shows, into window/NAME.ppm: it must be the window's size."""
        if not WINDOW_PIXELS:
            return
        os.makedirs("window", exist_ok=True)
        subprocess.run([WINDOW_PIXELS, self.window, "-o", "window/%s.ppm" % name], check=True)
        shown = Capture("window/%s.ppm" % name)
        if (shown.width, shown.height) != self.window_size:
            raise RuntimeError("window capture %s is %dx%d, the window %dx%d" % (
                name, shown.width, shown.height, *self.window_size))

    def at(self, point):
        """The window pixel that shows the middle of a logical pixel, through the letterbox."""
        (w, h), (ww, wh) = self.size, self.window_size
        scale = min(ww / w, wh / h)
        return [str(int((ww - w * scale) / 2 + (point[0] + 0.5) * scale)),
                str(int((wh - h * scale) / 2 + (point[1] + 0.5) * scale))]

    def pointer(self, point, *buttons):
        """The pointer to a logical pixel, then the buttons' words (mousedown 1, mouseup 1...) at once."""
        subprocess.run(["xdotool", "mousemove", "--window", self.window] + self.at(point) + list(buttons), check=True)
        time.sleep(0.3)  # frames enough for the engine to see each step, on a slow build too

    def fill_in(self, shown, gestures, keys):
        """Every slider moved, the keys typed, then Enter once the field's first second is over."""
        opened = time.time()
        if self.window is None:
            self.find_window()
        time.sleep(0.4)  # a transition begun just before (300 ms at most) stops the sliders while it runs
        for kind, points in gestures:
            if kind == "tap":  # a press shorter than a frame
                self.pointer(points[0], "mousedown", "1", "mouseup", "1")
            else:
                self.pointer(points[0], "mousedown", "1")
                if kind == "drag":
                    self.pointer(points[1])
                self.pointer(points[-1], "mouseup", "1")
        if keys:
            self.xdo("type", "--delay", "80", keys.rstrip("\b"))
        if keys.endswith("\b"):
            self.xdo("key", "BackSpace")
        time.sleep(max(0.0, opened + 1.5 - time.time()))
        self.xdo("key", "Return")
        if not self.reached(shown, 1, 15):
            raise RuntimeError("the text field did not close on Enter")

    def play(self):
        waits = fields = 0
        for index, action in enumerate(self.actions):
            if isinstance(action, tuple):  # a text field
                fields += 1
                if not self.reached("[ime ", fields):
                    raise RuntimeError("the game never reached text field %d" % fields)
                self.fill_in(*action[1:])
                continue
            waits += 1
            if not self.reached("[@]", waits):
                raise RuntimeError("the game never reached click wait %d" % waits)
            if self.window is None:
                self.find_window()
            time.sleep(FADE)
            if action == "hide":
                self.xdo("key", "space")
                time.sleep(FADE)
                self.shoot("p%02d_hidden" % index)
                self.click()
                time.sleep(FADE)
                self.shoot("p%02d_shown" % index)
            elif action == "backlog":
                self.xdo("key", "Up")
                time.sleep(FADE)
                self.shoot("p%02d_backlog" % index)
                self.xdo("key", "Escape")
                time.sleep(FADE)
                self.shoot("p%02d_closed" % index)
            elif action == "resize":
                width, height = self.size
                factor = 1 + index % 3
                self.window_size = (width * factor + 17 * (index % 2), height * factor)
                self.xdo("windowmove", self.window, "0", "0")  # X reads back only what lies on the screen
                self.xdo("windowsize", self.window, *map(str, self.window_size))
                time.sleep(1.0)
                self.shoot("p%02d_resized" % index)
                self.read_window("p%02d_resized" % index)
            self.click()


def leaks_of_libraries_only(stderr_path, status):
    """A sanitizer build ends with 1 when it reports leaks, which the system's
    libraries (the display's, D-Bus) have; any other report is a failure."""
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return status == 1 and "ERROR: LeakSanitizer" in text and "ERROR: AddressSanitizer" not in text \
        and "runtime error" not in text


def play(engine, folder, scene, renderer, checking):
    """One run in a fresh copy of the game; its log, its captures' folder and its failures."""
    work = os.path.join(folder, "%s-%s" % (renderer, "on" if checking else "off"))
    shutil.copytree(os.path.join(folder, "game"), work)
    shutil.copy(engine, os.path.join(work, "velmora"))
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", VELMORA_NO_MESSAGEBOX="1",
               VELMORA_CHECK_SKIPPED_FRAMES="1" if checking else "0")
    if not WITH_PLAYER:
        env.update(SDL_VIDEODRIVER="offscreen", EGL_PLATFORM="surfaceless")
    else:
        env["SDL_VIDEODRIVER"] = "x11"
    command = ["./velmora"] + (["-fsr"] if renderer == "software" else [])
    log = os.path.join(work, "actual.log")
    failures = []
    with open(log, "w") as out, open(os.path.join(work, "stderr.log"), "w") as err:
        engine_run = subprocess.Popen(command, cwd=work, env=env, stdout=out, stderr=err)
        try:
            if scene.actions:
                cwd = os.getcwd()
                os.chdir(work)
                try:
                    Player(log, scene.actions, (scene.width, scene.height)).play()
                finally:
                    os.chdir(cwd)
            status = engine_run.wait(timeout=90)
            if status != 0 and not leaks_of_libraries_only(os.path.join(work, "stderr.log"), status):
                failures.append("the engine exited with %d" % status)
        except (RuntimeError, subprocess.SubprocessError) as error:
            engine_run.kill()
            engine_run.wait()
            failures.append(str(error))
    with open(log, encoding="utf-8", errors="replace") as f:
        failures += ["checking mode: " + line.strip() for line in f if CHECK_LINE in line]
    with open(os.path.join(work, "stderr.log"), encoding="utf-8", errors="replace") as f:
        failures += ["standard error: " + line.strip() for line in f if "X error" in line][:3]
    return work, failures


def captures_in(folder, kind):
    return sorted(n for n in os.listdir(folder) if n.endswith(kind)) if os.path.isdir(folder) else []


def alike(first, second, folder, kind, tolerance, outliers):
    """Failures where a capture of the first run's folder differs from the
    second's beyond the tolerance in more than that share of its pixels."""
    failures = []
    for name in captures_in(os.path.join(first, folder), kind):
        other = os.path.join(second, folder, name)
        if not os.path.exists(other):
            failures.append("%s is missing from the second" % name)
            continue
        a, b = Capture(os.path.join(first, folder, name)), Capture(other)
        if (a.width, a.height) != (b.width, b.height):
            failures.append("%s is %dx%d and %dx%d" % (name, a.width, a.height, b.width, b.height))
            continue
        beyond, worst = difference(a, b, tolerance)
        if beyond > outliers * a.width * a.height:
            failures.append("%s differs in %d pixels, by up to %d" % (name, beyond, worst))
    return failures


def run_seed(engine, seed, keep):
    folder = tempfile.mkdtemp(prefix="scene%d-" % seed, dir=keep)
    game = os.path.join(folder, "game")
    os.mkdir(game)
    scene = Scene(seed)
    cwd = os.getcwd()
    os.chdir(game)
    try:
        scene.pictures()
        with open("system.ini", "w") as f:
            f.write("[WINDOWS]\nWIDTH=%d\nHEIGHT=%d\nRESIZABLE=1\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n"
                    "BOOT=main\nSAVEPATH=save\n" % (scene.width, scene.height))
        with open("main.iet", "w") as f:
            f.write(scene.script())
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "player_camera.lua"), "camera.lua")
    finally:
        os.chdir(cwd)
    failures = []
    windows = {}
    for renderer in ("gpu", "software"):
        works = {}
        for checking in (True, False):
            works[checking], found = play(engine, folder, scene, renderer, checking)
            failures += ["%s, mode %s: %s" % (renderer, "on" if checking else "off", f) for f in found]
        if not captures_in(os.path.join(works[True], "save"), ".png"):
            failures.append("%s: no capture" % renderer)
        for captures, kind in (("save", ".png"), ("window", ".ppm")):
            failures += ["%s, the mode on against off: %s" % (renderer, f)
                         for f in alike(works[True], works[False], captures, kind, 0, 0)]
        windows[renderer] = works[True]
    failures += ["the GPU renderer's windows against the software one's: %s" % f for f in alike(
        windows["gpu"], windows["software"], "window", ".ppm", RENDERERS_TOLERANCE, RENDERERS_OUTLIERS)]
    if failures or keep:
        print("seed %d: kept in %s" % (seed, folder), file=sys.stderr)
    else:
        shutil.rmtree(folder)
    return failures



if __name__ == "__main__":
    seeds.main(run_seed)
