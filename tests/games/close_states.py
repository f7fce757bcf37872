"""Ends the game in each running state of a table, by a termination signal
or by the window's close (WM_DELETE_WINDOW, as a window manager sends it), on
one renderer. Each run must end with status 0, with autosave.dat, saveg.dat
and system.dat written after the close was asked for, and nothing on
standard error from the sanitizers. Its bound is its progress, not the
machine's speed (box_player.wait_for_end: the processor time the engine
spends without ending). A question box up when the close comes closes with
the window, unanswered. The states run a few at a time, each in a copy of
the game (close_states/), under one X server of the test's own.

Usage: close_states.py ENGINE WM_REQUEST THEORA_FILE RENDERER WAY [STATE...]
  RENDERER  gpu, or software (the "-fsr" switch)
  WAY       signal (SIGTERM) or close
  STATE     only these states of the table (all without)
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

import box_player
import png_data

GAMES = os.path.dirname(os.path.abspath(__file__))

# name: the script of the state (state.iet). It says "running" just before
# the tag that starts the state; nothing in it ends before the close.
STATES = {
    # Wipes through a rule picture, tiled (80x60) or of the screen's size.
    "rule_tiled": "[debugprint level=1 data=running]\n"
                  "[trans type=2 rule=rule_small.png vague=16 time=60000 input=0]\n",
    "rule_screen": "[debugprint level=1 data=running]\n"
                   "[trans type=2 rule=rule_screen.png vague=16 time=60000 input=0]\n",
    "cross_fade": "[lyprop id=bg left=40]\n[debugprint level=1 data=running]\n"
                  "[trans type=1 time=60000 input=0]\n",
    # A load brings its scene in as a transition; the load's own run waits on.
    "load_rule": "[save file=slot.dat]\n"
                 "[if estimate=\"$g.loaded==1\"][wait time=60000][/if]\n"
                 "[var name=g.loaded data=1]\n[debugprint level=1 data=running]\n"
                 "[load file=slot.dat type=2 rule=rule_small.png time=60000 input=0]\n",
    "load_fade": "[save file=slot.dat]\n"
                 "[if estimate=\"$g.loaded==1\"][wait time=60000][/if]\n"
                 "[var name=g.loaded data=1]\n[debugprint level=1 data=running]\n"
                 "[load file=slot.dat type=1 time=60000 input=0]\n",
    "tween_finite": "[debugprint level=1 data=running]\n"
                    "[lytween id=bg param=left from=0 to=100 time=60000 sync=1]\n",
    "tween_endless": "[lytween id=bg param=rotate from=0 to=360 time=1000 loop=-1]\n"
                     "[tweenset]\n[lytween id=bg param=top from=0 to=20 time=60000]\n[/tweenset]\n"
                     "[debugprint level=1 data=running]\n[wait time=60000]\n",
    "text_reveal": "[scetween mode=init type=in]\n"
                   "[scetween mode=add type=in param=alpha diff=-255 time=60000 delay=1000]\n"
                   "文字がゆっくり現れる。\n[debugprint level=1 data=running]\n@\n",
    "wait": "[debugprint level=1 data=running]\n[wait time=60000]\n",
    "music_fade": "[splay file=tone.wav time=60000]\n[sefadein id=1 file=tone.wav time=60000 loop=1]\n"
                  "[debugprint level=1 data=running]\n[wait time=60000]\n",
    "movie_layer": "[video id=m file=clip loop=1]\n[trans type=0]\n"
                   "[debugprint level=1 data=running]\n[wait time=60000]\n",
    "back_log": "[backlog allow=1]\n一ページ目。\n[rp]\n二ページ目。\n[exec command=backlog]\n"
                "[debugprint level=1 data=running]\n@\n",
    # The question box (a message box of the system's), and the dialog's text panel.
    "dialog": "[debugprint level=1 data=running]\n[dialog title=問い message=続けますか varname=answer]\n"
              "[wait time=60000]\n",
    "dialog_text": "[debugprint level=1 data=running]\n"
                   "[dialog title=名前 message=入力 varname=answer textfield=t.name]\n",
    "text_field": "[debugprint level=1 data=running]\n"
                  "[ime type=field left=10 top=10 width=200 height=24 default=名前 varname=t.name]\n",
    "auto_mode": "[automode]\n[var name=s.automodewait data=50]\n[exec command=automode mode=1]\n"
                 "[debugprint level=1 data=running]\n*page\n自動で進む。\n@\n[rp]\n[jump label=page]\n",
    "skip_mode": "[skip allow=1 unread=1]\n[exec command=skip mode=1]\n"
                 "[debugprint level=1 data=running]\n*page\n飛ばして進む。\n@\n[rp]\n[jump label=page]\n",
    # Lua's frame hook, called with the engine's object.
    "lua_hook": "[lua]\nfunction frame(e) e:getFrameNumber() end\n"
                "function start(e) e:setEventHandler({onEnterFrame = \"frame\"}) end\n[/lua]\n"
                "[calllua function=start]\n[debugprint level=1 data=running]\n[wait time=60000]\n",
    # Pictures loaded ahead, let go and asked for again every frame: the
    # loader thread is always decoding one, with the other queued.
    "surfaces_ahead": "[lua]\nfunction frame(e)\n"
                      "  for i = 1, 2 do e:unbindSurface(\"ahead\" .. i .. \".png\") e:bindSurfaceAsync(\"ahead\" .. i .. \".png\") end\n"
                      "end\nfunction start(e) e:setEventHandler({onEnterFrame = \"frame\"}) end\n[/lua]\n"
                      "[calllua function=start]\n[debugprint level=1 data=running]\n[wait time=60000]\n",
    # A game's Lua object whose finalizer calls the engine, at the end.
    "lua_finalizer": "[lua]\nfunction start(e)\n  kept = newproxy(true)\n"
                     "  getmetatable(kept).__gc = function() e:tag({\"sestop\", id=\"1\"}) e:tag({\"dialog\"}) end\n"
                     "end\n[/lua]\n[calllua function=start]\n[debugprint level=1 data=running]\n[wait time=60000]\n",
}

# States that show the system's message box, by its caption; the others
# run with boxes off, as every game test does.
SHOWS_BOX = {"dialog": "問い"}
SAVES = ("autosave.dat", "saveg.dat", "system.dat")
AT_ONCE = 4  # engines running together; CI has two cores


def make_game(folder, theora_file):
    shutil.copytree(os.path.join(GAMES, "close_states"), folder)
    here = os.getcwd()
    os.chdir(folder)
    try:
        png_data.write("bg.png", 320, 240, 2, lambda x, y: (x % 256, y, 128))
        png_data.write("rule_small.png", 80, 60, 0, lambda x, y: ((x * 3) % 256,))
        png_data.write("rule_screen.png", 320, 240, 0, lambda x, y: ((x + y) % 256,))
        subprocess.run(["sh", os.path.join(GAMES, "write_wave.sh"), "tone.wav", "441"], check=True)
        for i in (1, 2):  # large, so that each keeps the loader thread at work for a while
            png_data.write_plain("ahead%d.png" % i, 4096, 2048, 2, (i * 30, 90, 160))
        subprocess.run([theora_file, "clip.ogv", "30", "30"], check=True, stdout=subprocess.DEVNULL)
    finally:
        os.chdir(here)


def play(state, root, engine, wm_request, renderer, way):
    """Runs the state in a copy of the game; the reason it failed, or None."""
    folder = os.path.join(root, state)
    shutil.copytree(os.path.join(root, "game"), folder)
    os.symlink(engine, os.path.join(folder, "velmora"))  # the game is the link's folder
    with open(os.path.join(folder, "state.iet"), "w", encoding="utf-8") as f:
        f.write(STATES[state])
    log = os.path.join(folder, "actual.log")
    environment = dict(os.environ)
    if state not in SHOWS_BOX:
        environment["VELMORA_NO_MESSAGEBOX"] = "1"
    with open(log, "wb") as out, open(os.path.join(folder, "stderr.log"), "wb") as err:
        engine_run = subprocess.Popen(["./velmora"] + (["-fsr"] if renderer == "software" else []), cwd=folder,
                                      env=environment, stdout=out, stderr=err)
    try:
        deadline = time.monotonic() + 60
        while b"): running" not in open(log, "rb").read():
            if engine_run.poll() is not None or time.monotonic() > deadline:
                return "the state never began"
            time.sleep(0.05)
        if state in SHOWS_BOX and not box_player.wait_for_box(engine_run.pid, SHOWS_BOX[state]):
            return "no message box"
        time.sleep(0.5)  # some frames in the state
        # The time of the ask as the file system tells it: its clock may run
        # a tick behind time.time(), so a save written at once after the ask
        # would otherwise seem older than the ask.
        mark = os.path.join(folder, "close_asked")
        open(mark, "wb").close()
        asked = os.stat(mark).st_mtime_ns
        if way == "signal":
            engine_run.send_signal(signal.SIGTERM)
        else:
            window = box_player.game_window(engine_run.pid, within=5)
            if not window:
                return "no game window"
            subprocess.run([wm_request, "close", window], check=True)
        # A box up closes with the window, unanswered.
        why = box_player.wait_for_end(engine_run)
        if why:
            return "the game did not end: " + why
        status = engine_run.returncode
    finally:
        if engine_run.poll() is None:
            engine_run.kill()
            engine_run.wait()
    errors = open(os.path.join(folder, "stderr.log"), "rb").read().decode("utf-8", "replace")
    if "Sanitizer" in errors or "runtime error:" in errors:
        return "a sanitizer report"
    if status != 0:
        return "the game ended with status %d" % status
    if state in SHOWS_BOX and "%s: 続けますか" % SHOWS_BOX[state] not in errors.splitlines():
        return "standard error does not hold the box's words"
    if b"the state ended before the close" in open(log, "rb").read():
        return "the state ended before the close"
    for name in SAVES:
        path = os.path.join(folder, "save", name)
        if not os.path.exists(path) or os.stat(path).st_mtime_ns < asked:
            return name + " was not written at the close"
    system = open(os.path.join(folder, "save", "system.dat"), "rb").read()
    if b"s.status.fullscreenatexit" not in zlib.decompress(system[12:]):
        return "system.dat holds no full-screen state at exit"
    return None


def main():
    engine, wm_request, theora_file = (os.path.abspath(tool) for tool in sys.argv[1:4])
    renderer, way = sys.argv[4:6]
    states = sys.argv[6:] or list(STATES)
    root = tempfile.mkdtemp()
    os.environ.update(XDG_DATA_HOME=os.path.join(root, "data"), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    os.environ.pop("VELMORA_NO_MESSAGEBOX", None)
    failures = []
    try:
        with box_player.x_server():
            make_game(os.path.join(root, "game"), theora_file)
            with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as runs:
                outcomes = {state: runs.submit(play, state, root, engine, wm_request, renderer, way)
                            for state in states}
        for state, outcome in outcomes.items():
            why = outcome.result()
            print("%s (%s, %s): %s" % (state, renderer, way, why or "ended through its close path"))
            if why:
                failures.append(state)
                folder = os.path.join(root, state)
                for name in ("actual.log", "stderr.log"):
                    lines = open(os.path.join(folder, name), "rb").read().decode("utf-8", "replace").splitlines()
                    # A sanitizer's report from its start, else the end.
                    start = next((i for i, line in enumerate(lines) if "ERROR: " in line or "runtime error:" in line),
                                 max(len(lines) - 15, 0))
                    print("  %s:\n    " % name + "\n    ".join(lines[start:start + 15]))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("close_states (%s, %s): %d of %d states failed" % (renderer, way, len(failures), len(states)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
