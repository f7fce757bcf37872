"""A player for whole-game tests with the engine's message boxes on, as
players have them: an X server of the test's own (Xvfb), the engine's
windows found by their class ("Velmora" for the game's, "VelmoraMessageBox"
for a box, whose name is its caption), and each box answered as a player
answers it, by a key or a click into its window (xdotool). The box's
caption and text also go to the engine's standard error.

    with box_player.x_server():             # DISPLAY is set while it runs
        engine = subprocess.Popen(...)
        box = box_player.wait_for_box(engine.pid, "Error")
        box_player.answer(box, "Return")     # or "Escape", or "click" (its OK button)
        why = box_player.wait_for_end(engine)
"""
import contextlib
import os
import subprocess
import time

GAME_CLASS = "Velmora"
BOX_CLASS = "VelmoraMessageBox"
BUTTON_BAR = 16 + 28 // 2  # from a box's bottom edge to the middle of its buttons: a margin and half a button


@contextlib.contextmanager
def x_server(size="800x600"):
    """An X server of its own for the block, named by DISPLAY; it does not
    reset when its last client leaves, so that a game starting then finds it."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    before = os.environ.get("DISPLAY")
    try:
        display = os.read(read_end, 64).decode().strip()
        if not display:
            raise RuntimeError("box_player: no X server")
        os.environ["DISPLAY"] = ":" + display
        yield os.environ["DISPLAY"]
    finally:
        os.close(read_end)
        server.kill()
        server.wait()
        if before is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = before


def _xdotool(*words):
    return subprocess.run(["xdotool"] + list(words), capture_output=True, text=True)


def windows(pid, window_class, shown_only=False):
    """The windows of the process with that class, as (id, name), oldest
    first; with shown_only, only those shown on the screen."""
    found = _xdotool("search", "--all", *(["--onlyvisible"] if shown_only else []), "--pid", str(pid), "--class",
                     "^%s$" % window_class).stdout.split()
    return [(w, _xdotool("getwindowname", w).stdout.rstrip("\n")) for w in found]


def game_window(pid, within=60):
    """The game's window (the last one made: the GPU renderer makes it anew),
    or None when there is none within that many seconds."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        found = windows(pid, GAME_CLASS)
        if found:
            return found[-1][0]
        time.sleep(0.1)
    return None


def boxes(pid):
    """The captions of the boxes the process shows now."""
    return [name for w, name in windows(pid, BOX_CLASS)]


def wait_for_box(pid, caption, within=60):
    """The window of the process's box of that caption once it is shown, or
    None when none is within that many seconds (a hang guard: a box comes
    at once, or the game went on without it)."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        for window, name in windows(pid, BOX_CLASS, shown_only=True):
            if name == caption:
                return window
        time.sleep(0.1)
    return None


def answer(window, how):
    """Answers the box as a player does: a key ("Return", "Escape") pressed
    with the box in focus, or "click": the left button pressed and released
    over the middle of its button bar (the OK button of a box that has only it)."""
    if how == "click":
        geometry = dict(line.split("=", 1) for line in
                        _xdotool("getwindowgeometry", "--shell", window).stdout.split())
        x, y = int(geometry["WIDTH"]) // 2, int(geometry["HEIGHT"]) - BUTTON_BAR
        _xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")
    else:
        _xdotool("windowfocus", window)
        _xdotool("key", how)


def gone(window, within=60):
    """Whether the window is gone within that many seconds."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        if _xdotool("getwindowname", window).returncode != 0:
            return True
        time.sleep(0.05)
    return False


def processor_seconds(pid):
    """The processor time the process has spent, in seconds; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime and stime


def wait_for_end(run, work=10.0, hang=120.0):
    """Waits for the process (a Popen) to end: None, or why it did not. The
    bound is its progress, not the machine's speed: it fails once the
    process has spent `work` seconds of processor time from now on without
    ending (a busy machine gives it that time later, but it has no more to
    do), and it is cut after `hang` seconds, a wait for what never comes."""
    start = processor_seconds(run.pid) or 0.0
    deadline = time.monotonic() + hang
    while run.poll() is None:
        spent = processor_seconds(run.pid)
        if spent is not None and spent - start > work:
            return "it spent %.0f s of processor time without ending" % work
        if time.monotonic() > deadline:
            return "it waited %.0f s without ending" % hang
        time.sleep(0.05)
    return None
