# Random scenes saved at a click wait and loaded by a fresh process: what the
# loaded game shows must be, to the last bit, what the saving game showed.
#   python3 round_trip_generator.py ENGINE FIRST_SEED COUNT [KEEP_FOLDER]
# A seed writes one game from a small grammar: layers with pictures and
# colours, moved and tweened to rest; message text in the boxes of fonts
# pushed and popped (closed before the page shows, and after); ruby, links and
# indents; pages turned into the back-log; other message layers, free and in
# the layer tree (placed there a second time too, and moved as layers). At
# the last click wait the right-click script shows the back-log as a layer of
# the scene, captures the screen and saves; a second run of the engine loads
# that save, shows the back-log the same way and captures again. Odd seeds
# play on the software renderer, even ones on the GPU renderer. A failure
# names the seed and keeps its game (with both captures) to look at.
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from captures import Capture, difference  # noqa: E402
from png_data import write  # noqa: E402
import seeds  # noqa: E402

WIDTH, HEIGHT = 320, 240
REST = 500  # ms: longer than any tween or reveal below
WORDS = ["Hello.", "A line of text.", "Go on", "Here we are,", "今日は晴れ。", "「こんにちは」と言った。",
         "雨が降る。", "ひらがなとカタカナ", "(a note)"]
RUBIES = [("漢字", "かんじ"), ("庭", "にわ"), ("明日", "あした"), ("空", "そらのいろ")]


class Game:
    """One game: its script and its right-click script."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.lines = ["[&linetag allow=0]"]
        self.layers = []      # picture layers made
        self.made = 0
        self.depth = {"": 1}  # fonts on each message layer's stack
        self.current = ""     # the current message layer
        self.pages = 0        # pages turned into the back-log
        self.tweened = set()  # layers whose tweens may still run

    def tag(self, text):
        self.lines.append(text)

    def font(self):
        rng = self.rng
        width = rng.randint(80, 300)
        attributes = ["left=%d" % rng.randint(0, WIDTH - width), "top=%d" % rng.randint(0, 150),
                      "width=%d" % width, "height=%d" % rng.randint(40, 90),
                      "size=%d" % rng.randint(10, 18), "rubysize=%d" % rng.choice([0, 6, 8]),
                      "color=0x%06x" % rng.randrange(1 << 24), "overflow=1"]  # a full page drops its rest: no wait
        if rng.random() < 0.4:
            attributes.append("align=%s" % rng.choice(["left", "center", "right", "equalize"]))
        if rng.random() < 0.3:
            attributes.append("outline=1 outlinecolor=0x%06x" % rng.randrange(1 << 24))
        if rng.random() < 0.2:
            attributes.append("style=bold")
        self.tag("[font %s]" % " ".join(attributes))
        self.depth[self.current] += 1

    def text(self):
        rng = self.rng
        kind = rng.choice(["print", "print", "ruby", "link", "rt"])
        if kind == "print":
            self.tag("[print data=\"%s\"]" % rng.choice(WORDS))
        elif kind == "ruby":
            base, reading = rng.choice(RUBIES)
            self.tag("[ruby text=\"%s\"][print data=\"%s\"][/ruby]" % (reading, base))
        elif kind == "link":
            colours = " type=1 color=0x%06x" % rng.randrange(1 << 24) if rng.random() < 0.5 else ""
            self.tag("[link label=away%s][print data=\"%s\"][/link]" % (colours, rng.choice(WORDS)))
        else:
            self.tag("[rt]")

    def message_layer(self):
        """Into another message layer and back, or back from one."""
        rng = self.rng
        if self.current:
            self.tag("[/chgmsg]")
            self.current = ""
            return
        name = rng.choice(["win", "side"])
        layered = " layered=1" if name == "win" else ""  # "win" stands in the layer tree, "side" is free
        self.tag("[chgmsg id=%s%s]" % (name, layered))
        self.current = name
        if name not in self.depth:
            self.depth[name] = 1
            self.font()
        if name == "win" and rng.random() < 0.5:
            self.tag("[lyprop id=win left=%d top=%d]" % (rng.randint(-20, 20), rng.randint(-20, 20)))

    def new_layer(self):
        rng = self.rng
        self.made += 1
        layer = "%d.l%d" % (rng.randint(1, 3), self.made)
        if rng.random() < 0.5:
            self.tag("[lyc id=%s file=%s]" % (layer, rng.choice(["bg.png", "box.png"])))
        else:
            self.tag("[lyc id=%s width=%d height=%d color=0x%06x]" % (
                layer, rng.randint(8, 80), rng.randint(8, 60), rng.randrange(1 << 24)))
        self.tag("[lyprop id=%s left=%d top=%d alpha=%d]" % (
            layer, rng.randint(-10, WIDTH - 20), rng.randint(-10, HEIGHT - 20), rng.choice([255, 255, 128, 60])))
        self.layers.append(layer)

    def step(self):
        rng = self.rng
        kind = rng.choice(["layer", "tween", "text", "text", "text", "font", "endfont", "page", "chgmsg",
                           "indent", "wait"])
        if kind == "layer" or (kind == "tween" and not self.layers):
            self.new_layer()
        elif kind == "tween":
            layer = rng.choice(self.layers)
            if layer in self.tweened:
                # Two tweens of one layer at once end as the longer one leaves
                # it, where a load takes the later one's end: not played here.
                self.tag("[wait time=300]")
                self.tweened.clear()
            self.tweened.add(layer)
            param = rng.choice(["alpha", "left", "top"])
            ends = (rng.randint(0, 255), rng.randint(0, 255)) if param == "alpha" else (
                rng.randint(-20, WIDTH - 20), rng.randint(-20, HEIGHT - 20))
            self.tag("[lytween id=%s param=%s from=%d to=%d time=%d]" % (
                layer, param, ends[0], ends[1], rng.randint(50, 300)))
        elif kind == "text":
            self.text()
        elif kind == "font":
            self.font()
        elif kind == "endfont":
            if self.depth[self.current] > 1:
                self.tag("[/font]")
                self.depth[self.current] -= 1
        elif kind == "page":
            self.tag("[rp]")
            self.pages += not self.current
        elif kind == "chgmsg":
            self.message_layer()
        elif kind == "indent":
            self.tag("[indent pair=\"「」()\"]")
        else:  # frames pass: what was printed is shown (laid out) before the next tags
            self.tag("[wait time=%d]" % rng.randint(20, 60))

    def script(self):
        self.lines += [
            "[if estimate=\"$g.round==1\"]", "[load file=slot.dat]", "[/if]",
            "[rclick allow=1]",
            "[fontdefault size=14 rubysize=7 left=8 top=172 width=304 height=64 color=0xffffff overflow=1]",
            "[fontinit]",
            "[lyc id=0.bg file=bg.png]",
        ]
        for _ in range(self.rng.randint(12, 30)):
            self.step()
        # The page the save is made on: text in a font of its own or not, the
        # font closed before the page shows, after it has shown, or left open.
        if self.rng.random() < 0.6:
            self.font()
        self.text()
        self.text()
        ending = self.rng.choice(["open", "before", "after"]) if self.depth[self.current] > 1 else "open"
        if ending == "after":
            self.tag("[wait time=40]")
        if ending != "open":
            self.tag("[/font]")
        self.lines += ["[flip]", "[exec command=rclick]", "[@]", "[exit]", "*away", "[exit]"]
        return "\n".join(self.lines) + "\n"

    def right_click(self):
        """Capture, save, and capture again: the second capture of a loading run is the one compared."""
        show = ["[backloglayer id=blog bind=1]"] if self.pages else []
        shot = show + ["[flip]", "[wait time=%d]" % REST, "[takess]"]
        return "\n".join(shot + ["[savess file=before]", "[save file=slot.dat]"] + shot +
                         ["[savess file=after]", "[var name=g.round data=1]", "[exit]"]) + "\n"


def run(folder, renderer, log):
    """One run of the engine in the game's folder, its log into log; its failures."""
    # The player's save key lies outside the game, so that the saves are the player's own.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", EGL_PLATFORM="surfaceless",
               VELMORA_NO_MESSAGEBOX="1", XDG_DATA_HOME=os.path.join(os.path.dirname(folder), "data"))
    command = ["./velmora"] + (["-fsr"] if renderer == "software" else [])
    with open(os.path.join(folder, log), "w") as out, open(os.path.join(folder, "stderr.log"), "a") as err:
        try:
            status = subprocess.run(command, cwd=folder, env=env, stdout=out, stderr=err, timeout=60).returncode
        except subprocess.TimeoutExpired:
            return ["the engine did not quit within 60 s"]
    return [] if status == 0 else ["the engine exited with %d" % status]


def loaded(folder):
    """Whether the loading run loaded the save and went on from it (and did not play the scene again)."""
    with open(os.path.join(folder, "loading.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    return "[load file=\"slot.dat\"]" in log and "[savess file=\"before\"]" not in log


def run_seed(engine, seed, keep):
    kept = tempfile.mkdtemp(prefix="round%d-" % seed, dir=keep)
    folder = os.path.join(kept, "game")
    os.mkdir(folder)
    game = Game(seed)
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        write("bg.png", WIDTH, HEIGHT, 2, lambda x, y: (x * 255 // WIDTH, 90, y * 255 // HEIGHT))
        write("box.png", 40, 30, 6, lambda x, y: (200, 50, 20, 255 if x < 30 else 120))
        with open("system.ini", "w") as f:
            f.write("[WINDOWS]\nWIDTH=%d\nHEIGHT=%d\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=3\nBOOT=main\n"
                    "SAVEPATH=save\n" % (WIDTH, HEIGHT))
        with open("main.iet", "w", encoding="utf-8") as f:
            f.write(game.script())
        with open("rclick.iet", "w", encoding="utf-8") as f:
            f.write(game.right_click())
    finally:
        os.chdir(cwd)
    shutil.copy(engine, os.path.join(folder, "velmora"))
    renderer = "software" if seed % 2 else "gpu"
    failures = run(folder, renderer, "saving.log")
    before, after = (os.path.join(folder, "save", name + ".png") for name in ("before", "after"))
    if not failures and not (os.path.exists(before) and os.path.exists(os.path.join(folder, "save", "slot.dat"))):
        failures.append("the first run made no capture or no save")
    if not failures:
        os.remove(after)  # the loading run's own must take its place
        failures = ["the loading run: " + f for f in run(folder, renderer, "loading.log")]
    if not failures and not (loaded(folder) and os.path.exists(after)):
        failures.append("the loading run did not go on from the save to its capture")
    if not failures:
        a, b = Capture(before), Capture(after)
        # A loading run renders its glyphs in another order, into other
        # places of the glyph atlas: on either renderer they must look the same.
        beyond, worst = difference(a, b, 0)
        if beyond:
            box = [(x, y) for x, y, p in b.pixels() if p != a.pixel(x, y)]
            failures.append("%d pixels differ after the load, by up to %d, within (%d, %d)-(%d, %d)" % (
                beyond, worst, min(x for x, _ in box), min(y for _, y in box), max(x for x, _ in box),
                max(y for _, y in box)))
    if failures or keep:
        print("seed %d (%s): kept in %s; its scene is main.iet there" % (seed, renderer, folder), file=sys.stderr)
    else:
        shutil.rmtree(kept)
    return failures



if __name__ == "__main__":
    seeds.main(run_seed)
