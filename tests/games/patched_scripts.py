# A game saves, its scripts are patched (tags added at the end of their first
# line, so that no line moves) and a new run of the engine loads the save:
# the game must go on from the save exactly as it did in the run that made it.
# Each case saves at another kind of place: before and after each block the
# script reader lowers or makes (if, elseif, else, the end of an if, loop and
# its end), inside a call and a macro with an [if] after them, at the end of
# a called file, and on a plain tag. "love" is counted once before the save.
#   python3 patched_scripts.py ENGINE
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

SAVE = "[save file=slot1.dat]"
LOVE = '[var name=love data="$love+1"]'
PATCH = "[var name=a data=1][var name=b data=2]"  # added at the end of line 1 of every script
ENGINE = "velmora"
# The software renderer: it starts in a fraction of the GPU one's time, and
# 28 starts are made.
SYSTEM_INI = "[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=3\nBOOT=main\n"

# name, then the scripts' text after their first line: story.iet (jumped to),
# and sub.iet (a called label) and macros.iet (a macro) where a case has them.
CASES = [
    ("a plain tag", {"story": LOVE + SAVE + "[trophy at=after]"}),
    # The issue's romance: the save stands before an [if].
    ("before an if", {"story": LOVE + "\n" + SAVE + '\n[if estimate="$love==1"]\n[trophy at="first love"]\n[/if]'}),
    ("after an if", {"story": LOVE + '[if estimate="$love==1"]' + SAVE + "[trophy at=then][/if]"}),
    ("before an elseif", {"story": LOVE + '[if estimate="$love==1"]' + SAVE +
                          "[elseif estimate=1][trophy at=elseif][/if][trophy at=after]"}),
    ("after an elseif", {"story": LOVE + '[if estimate=0][elseif estimate="$love==1"]' + SAVE +
                         "[trophy at=elseif][/if]"}),
    ("before an else", {"story": LOVE + '[if estimate="$love==1"]' + SAVE +
                        "[else][trophy at=else][/if][trophy at=after]"}),
    ("after an else", {"story": LOVE + "[if estimate=0][else]" + SAVE + "[trophy at=else][/if]"}),
    ("at the end of an if", {"story": LOVE + '[if estimate="$love==1"]' + SAVE +
                             '[/if][if estimate="$love==1"][trophy at=again][/if]'}),
    ("before a loop", {"story": "[var name=n data=0]" + LOVE + SAVE +
                       '[loop estimate="$n<2"][var name=n data="$n+1"][/loop][trophy at="$n"]'}),
    ("at the end of a loop", {"story": "[var name=n data=0]" + LOVE +
                              '[loop estimate="$n<2"][var name=n data="$n+1"][if estimate="$n==1"]' + SAVE +
                              '[/if][/loop][trophy at="$n"]'}),
    ("after a loop", {"story": "[var name=n data=0][loop estimate=\"$n<2\"][var name=n data=\"$n+1\"][/loop]" +
                      LOVE + SAVE + "[trophy at=after]"}),
    ("inside a call with an if after it", {
        "story": LOVE + '[call file=sub label=scene][if estimate="$love==1"][trophy at=back][/if]',
        "sub": "*scene\n[trophy at=called]" + SAVE + "[trophy at=saved]\n[return]"}),
    ("at the end of a called file", {
        "story": LOVE + '[call file=sub label=scene][if estimate="$love==1"][trophy at=back][/if]',
        "sub": "*scene\n[trophy at=called]" + SAVE}),
    ("inside a macro with an if after it", {
        "story": "[macroadd file=macros]" + LOVE + '[lover][if estimate="$love==1"][trophy at=back][/if]',
        "macros": "*lover\n[trophy at=in]" + SAVE + "[trophy at=saved]\n[return]"}),
]


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(text)


def run(game):
    """The engine's log of one run in game."""
    result = subprocess.run(["./" + ENGINE], cwd=game, capture_output=True, timeout=60)
    return result.stdout.decode("utf-8", "replace").splitlines()


def after(log, marker):
    """The lines that follow the first line holding marker."""
    for i, line in enumerate(log):
        if marker in line:
            return log[i + 1:]
    return None


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def play(game, scripts):
    """None when the patched load goes on as the save did, else what went wrong."""
    for entry in os.listdir(game):  # what the case before left, but the engine
        path = os.path.join(game, entry)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif entry != ENGINE:
            os.remove(path)
    write(game, "system.ini", SYSTEM_INI)
    first_lines = {"story": "[var name=love data=0]", "sub": "[trophy at=top]", "macros": "[trophy at=top]"}
    scripts = dict(scripts, story=scripts["story"] + '\n[trophy at="$love"]')  # the count shown at the end
    for name, body in scripts.items():
        write(game, name + ".iet", first_lines[name] + "\n" + body + "\n")
    write(game, "main.iet", "[jump file=story]\n")
    saved = run(game)
    went_on = after(saved, '[save file="slot1.dat"]')
    if went_on is None:
        return "the first run made no save:\n" + "\n".join(saved)
    slot = [os.path.join(root, "slot1.dat") for root, _, files in os.walk(game) if "slot1.dat" in files]
    if len(slot) != 1:
        return "no slot1.dat after the first run"
    made = digest(slot[0])
    for name, body in scripts.items():
        write(game, name + ".iet", first_lines[name] + PATCH + "\n" + body + "\n")
    write(game, "main.iet", "[load file=slot1.dat]\n")
    loaded = run(game)
    resumed = after(loaded, "[load ")
    if resumed is None:
        return "the second run did not load:\n" + "\n".join(loaded)
    repairs = [line for line in resumed if "ロードデータ" in line]
    resumed = [line for line in resumed if line not in repairs]
    problems = []
    if any("失敗" in line for line in repairs) or not repairs:
        problems.append("the repair: " + (" / ".join(repairs) or "none logged"))
    if not resumed or not resumed[-1].endswith('[trophy at="$love"(1)]'):
        problems.append("love is not 1 at the end")
    if resumed != went_on:
        problems.append("the game went on after the save as\n  " + "\n  ".join(went_on) +
                        "\nand after the load as\n  " + "\n  ".join(resumed))
    if digest(slot[0]) != made:
        problems.append("the load rewrote slot1.dat")
    return "\n".join(problems) or None


def main(engine):
    root = tempfile.mkdtemp()
    try:
        game = os.path.join(root, "game")
        os.mkdir(game)
        shutil.copy(engine, os.path.join(game, ENGINE))  # the engine reads the game beside it
        # The player's save key, shared by both runs, never in the real home.
        os.environ.update({"XDG_DATA_HOME": os.path.join(root, "data"), "SDL_VIDEODRIVER": "offscreen",
                           "SDL_AUDIODRIVER": "dummy", "EGL_PLATFORM": "surfaceless", "VELMORA_NO_MESSAGEBOX": "1"})
        failed = 0
        for name, scripts in CASES:
            problem = play(game, scripts)
            if problem:
                print("%s: %s" % (name, problem))
                failed += 1
        return 1 if failed else 0
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
