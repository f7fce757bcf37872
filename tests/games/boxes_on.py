"""The engine started as a player starts it, with its message boxes on,
under an X server of the test's own, where it cannot start as asked: each
case's box must appear with its words (in its window, and on standard
error), wait for the player and close when answered (a key or a click, see
box_player.py). After a start-up failure the engine then ends with its
status; after a renderer fallback the software renderer plays the game,
and a SIGTERM closes it with its saves and status 0. A player who closes
the game's window instead of answering closes the box with it, and the
game closes with its saves.

Usage: boxes_on.py ENGINE THREAD_REFUSAL WM_REQUEST CASE
  THREAD_REFUSAL  the cap on threads to preload (tests/thread_refusal.h)
  WM_REQUEST      what sends a window manager's close (tests/shell/x11/wm_request.c)
Exits 77 (skipped) for a case that the build cannot run (an address-space
limit beside a sanitizer's shadow memory)."""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

import box_player

GAMES = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.join(GAMES, "start_within_limits")  # a picture and a line of text, then a wait
SETTINGS = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\nBOOT=main\n"
DEVICE = ("D3D11CreateDevice(NULL,D3D_DRIVER_TYPE_HARDWARE,NULL,creationFlags,featureLevels,ARRAYSIZE(featureLevels),"
          "D3D11_SDK_VERSION,&device,&featureLevel,&context) failed. (0x887A0004)")
FALLS_BACK = "The game goes on with the software renderer."

# name: how the engine starts, the box it shows (caption, lines of its text
# that standard error must hold whole), how the player answers it (a key,
# "click", or "close": the game window's close instead), and what follows:
# "plays" on the software renderer, "closes" with its saves, else the exit status.
CASES = {
    # Start-up failures.
    "boot_error": dict(settings=SETTINGS.replace("BOOT=main", "BOOT=missing"), caption="起動エラー",
                       lines=["起動エラー: 起動スクリプトの読み込みに失敗しました。", "起動スクリプトパス: missing"],
                       answer="click", then=1),
    "window_not_made": dict(settings=SETTINGS.replace("WIDTH=320", "WIDTH=-1"), caption="起動エラー",
                            lines=["起動エラー: ウィンドウの生成に失敗しました。",
                                   "デスクトップ解像度が低すぎることが原因の可能性があります。"],
                            answer="Return", then=1),
    "desktop_too_small": dict(settings=SETTINGS.replace("WIDTH=320\nHEIGHT=240", "WIDTH=1600\nHEIGHT=1200"),
                              arguments=["-fsr"], caption="", lines=["デスクトップ解像度が不足しているため起動できません。"],
                              answer="Escape", then=1),
    "screen_saver": dict(settings=SETTINGS + "SCREEN_SAVER=1\nSCREEN_SAVER_TITLE=星の見える丘\n", caption="",
                         lines=["星の見える丘"], answer="click", then=0),
    # Renderer fallbacks: the GPU device refused, its box, then the software renderer.
    "gpu_address_space": dict(address_space=450, caption="Error",
                              lines=["Error: " + DEVICE, FALLS_BACK], starts_with="The address-space limit (ulimit -v) "
                              "leaves only ", answer="Return", then="plays"),
    "gpu_thread_cap": dict(environment={"LP_NUM_THREADS": "8", "VELMORA_THREAD_CAP": "4"}, preload=True, caption="Error",
                           lines=["Error: " + DEVICE,
                                  "LP_NUM_THREADS=8 asks for 8 drawing threads, more than fit: the system gives the "
                                  "game only 4 more threads (a cap on threads or processes).", FALLS_BACK],
                           answer="click", then="plays"),
    "gpu_opengl_4_2": dict(environment={"MESA_GL_VERSION_OVERRIDE": "4.2"}, caption="Error",
                           lines=["Error: " + DEVICE, FALLS_BACK], starts_with="No OpenGL 4.3 core context",
                           answer="Escape", then="plays"),
    "gpu_window_closed": dict(environment={"LP_NUM_THREADS": "8", "VELMORA_THREAD_CAP": "4"}, preload=True,
                              caption="Error", lines=["Error: " + DEVICE, FALLS_BACK], answer="close", then="closes"),
}
SAVES = ("autosave.dat", "saveg.dat", "system.dat")


def read(path):
    return open(path, "rb").read().decode("utf-8", "replace") if os.path.exists(path) else ""


def log_has(folder, line, within=60):
    """Whether the engine's log holds that line within that many seconds (a hang guard)."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        if line in read(os.path.join(folder, "actual.log")).splitlines():
            return True
        time.sleep(0.05)
    return False


def play(case, refusal, wm_request, folder):
    """Plays the case in the game folder; why it failed, or None."""
    with open(os.path.join(folder, "system.ini"), "w", encoding="utf-8") as f:
        f.write(case.get("settings", SETTINGS))
    environment = dict(os.environ, **case.get("environment", {}))
    if case.get("preload"):
        environment["LD_PRELOAD"] = refusal
        environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    limit = case.get("address_space")

    def limits():
        if limit:
            resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))

    with open(os.path.join(folder, "actual.log"), "wb") as out, open(os.path.join(folder, "stderr.log"), "wb") as err:
        run = subprocess.Popen(["./velmora"] + case.get("arguments", []), cwd=folder, env=environment, stdout=out,
                               stderr=err, preexec_fn=limits)
    try:
        box = box_player.wait_for_box(run.pid, case["caption"])
        if not box:
            return "no box \"%s\" was shown" % case["caption"]
        time.sleep(0.5)  # a player reads it; it waits meanwhile
        if run.poll() is not None:
            return "the engine did not wait for the box to be answered"
        if case["answer"] == "close":
            game = box_player.game_window(run.pid)
            if not game:
                return "no game window"
            subprocess.run([wm_request, "close", game], check=True)
        else:
            box_player.answer(box, case["answer"])
        if not box_player.gone(box):
            return "the box did not close when answered (%s)" % case["answer"]
        if case["then"] == "plays":
            if not log_has(folder, "main.iet(15): playing_on"):
                return "the game did not play after the box"
            if "main.iet(11): software_renderer" not in read(os.path.join(folder, "actual.log")).splitlines():
                return "the game did not play on the software renderer"
            if box_player.boxes(run.pid):
                return "another box is up: %s" % box_player.boxes(run.pid)
            run.send_signal(signal.SIGTERM)
        why = box_player.wait_for_end(run)
        if why:
            return why
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    errors = read(os.path.join(folder, "stderr.log"))
    for line in case["lines"]:
        if line not in errors.splitlines():
            return "standard error does not hold the box's line \"%s\"" % line
    if "starts_with" in case and not any(line.startswith(case["starts_with"]) for line in errors.splitlines()):
        return "the box does not say why: no line starting \"%s\"" % case["starts_with"]
    if "Sanitizer" in errors or "runtime error:" in errors or "thread_refusal:" in errors:
        return "a sanitizer's or the cap's report"
    expected = 0 if case["then"] in ("plays", "closes") else case["then"]
    if run.returncode != expected:
        return "the engine ended with status %d, not %d" % (run.returncode, expected)
    if case["then"] in ("plays", "closes"):
        # A close before the script's first step comes before its autosave is on.
        for name in SAVES if case["then"] == "plays" else SAVES[1:]:
            if not os.path.exists(os.path.join(folder, name)):
                return name + " was not written at the close"
        system = open(os.path.join(folder, "system.dat"), "rb").read()
        if b"s.status.fullscreenatexit" not in zlib.decompress(system[12:]):
            return "system.dat holds no full-screen state at exit"
    return None


def main():
    engine, refusal, wm_request = (os.path.abspath(tool) for tool in sys.argv[1:4])
    name = sys.argv[4]
    case = CASES[name]
    linked = subprocess.run(["ldd", engine], capture_output=True, text=True).stdout
    if case.get("address_space") and re.search(r"(lib|clang_rt\.)[at]san", linked):
        print("skipped: a sanitizer's shadow memory takes more address space than the limit leaves")
        sys.exit(77)
    root = tempfile.mkdtemp()
    try:
        folder = os.path.join(root, "game")
        shutil.copytree(GAME, folder)
        subprocess.run(["sh", "prepare.sh", GAMES], cwd=folder, check=True)
        os.symlink(engine, os.path.join(folder, "velmora"))  # the game is the link's folder
        os.environ.update(XDG_DATA_HOME=os.path.join(root, "data"), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        os.environ.pop("VELMORA_NO_MESSAGEBOX", None)  # the boxes on, as players have them
        with box_player.x_server():
            why = play(case, refusal, wm_request, folder)
        print("boxes_on %s: %s" % (name, why or "the box was shown, answered, and the game went on as it should"))
        if why:
            for log in ("actual.log", "stderr.log"):
                print("  %s:\n    %s" % (log, "\n    ".join(read(os.path.join(folder, log)).splitlines()[-20:])))
            sys.exit(1)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
