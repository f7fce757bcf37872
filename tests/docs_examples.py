# Every example that docs/ shows as a block is played by a whole-game test:
# the block follows a line "<!-- example GAME: FILE -->" and the prepare.sh
# of tests/games/GAME appends it to FILE (in the order of the docs), so what
# the docs show is what the test runs. The guide's whole scene has its own
# marker, "<!-- scene: FILE -->" (tests/games/guide_scene). Blocks of shell
# commands ("```sh") are typed, not played.
#   python3 docs_examples.py extract DOCS GAME   (writes GAME's files here)
#   python3 docs_examples.py check DOCS GAMES    (exit 1 on a block no game plays)
import glob
import os
import re
import sys

BLOCK = re.compile(r"^```([a-z]*)\n(.*?)^```$", re.S | re.M)
MARKER = re.compile(r"<!-- (?:example (\S+)|scene): (\S+) -->$")


def blocks(docs):
    """(file, line, game or None, target file or None, language, text) of every block."""
    for path in sorted(glob.glob(os.path.join(docs, "*.md"))):
        text = open(path, encoding="utf-8").read()
        for match in BLOCK.finditer(text):
            before = text[:match.start()]
            marker = MARKER.match(before[:-1].rsplit("\n", 1)[-1])  # the line just before the block
            game = target = None
            if marker:
                game, target = marker.group(1) or "guide_scene", marker.group(2)
            yield (os.path.basename(path), before.count("\n") + 1, game, target, match.group(1), match.group(2))


def extract(docs, game):
    found = False
    for _, _, owner, target, _, text in blocks(docs):
        if owner != game:
            continue
        with open(target, "a", encoding="utf-8") as out:
            out.write(text)
        found = True
    if not found:
        print("docs: no example for %s" % game, file=sys.stderr)
        return 1
    return 0


def check(docs, games):
    failed = False
    for name, line, game, _, language, _ in blocks(docs):
        if language == "sh":
            continue
        if game is None:
            print("%s:%d: a block that no test plays: mark it <!-- example GAME: FILE -->" % (name, line))
            failed = True
        elif not os.path.isfile(os.path.join(games, game, "prepare.sh")):
            print("%s:%d: no game %s plays it (tests/games/%s/prepare.sh)" % (name, line, game, game))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    command, docs, other = sys.argv[1:4]
    sys.exit(extract(docs, other) if command == "extract" else check(docs, other))
