# docs/messages.md and the engine's sources name the same messages: every
# text the engine can write to the log or show in a box is a row of its table,
# and every row is a text of the sources, so the table cannot drift from what
# the engine writes.
#   python3 log_messages.py SRC_FOLDER MESSAGES_MD     (checks; exit 1 on a difference)
#   python3 log_messages.py SRC_FOLDER                 (lists the texts of the sources)
# A text of the sources is a string literal (adjacent literals joined) that
# holds Japanese, or an English sentence that a logging call takes (Log,
# ReportScriptError, Warn, WarnAt, ReportError, AddFileNote, CallHook), directly or
# through a constant. A row is a table line whose first cell holds messages,
# each in backticks; "…" stands for what the engine fills in, as a printf
# conversion does in the sources.
import os
import re
import sys

# Files whose Japanese literals are data, not messages.
NOT_MESSAGES = {
    "text/line_breaking.cpp",          # the punctuation of the line-breaking rules
    "text/text_layer.cpp",             # the default face name
    "platform/posix/gdi_font_faces.cpp",  # Windows face names
    "platform/sdl/message_box_picture.cpp",  # a button's label
    "shell/widgets/text_field.h",      # the default face name
}
LOGGING_CALLS = re.compile(r"\b(Log|ReportScriptError|Warn|WarnAt|ReportError|AddFileNote|CallHook)\s*\(")
SENTENCE = re.compile(r"[A-Za-z]{3}.* ")
CONSTANT = re.compile(r"\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*=\s*$")
CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:l|ll|z)?[sdiuxXcf]")


def tokens(text):
    """(kind, value, offset) of the source: "string" (joined adjacent literals,
    escapes kept as written except \\"), "ident", "punct"; comments skipped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        elif c == "'":
            j = i + 1
            while text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            start, parts = i, []
            while i < n and text[i] == '"':
                j = i + 1
                while text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                parts.append(text[i + 1:j].replace('\\"', '"'))
                i = j + 1
                k = i  # adjacent literals join across blanks and comments
                while k < n:
                    if text[k].isspace():
                        k += 1
                    elif text.startswith("//", k):
                        k = text.find("\n", k)
                    elif text.startswith("/*", k):
                        k = text.find("*/", k) + 2
                    else:
                        break
                if k < n and text[k] == '"':
                    i = k
            yield "string", "".join(parts), start
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            yield "ident", text[i:j], i
            i = j
        else:
            if not c.isspace():
                yield "punct", c, i
            i += 1


def source_texts(src):
    """{text: first file} of every message text of the sources."""
    found, constants, named = {}, {}, set()
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            text = open(path, encoding="utf-8").read()
            items = list(tokens(text))
            depth, calls = 0, []  # the paren depth of each open logging call
            for index, (kind, value, offset) in enumerate(items):
                if kind == "punct" and value == "(":
                    depth += 1
                    if index > 0 and items[index - 1][0] == "ident" and LOGGING_CALLS.match(items[index - 1][1] + "("):
                        calls.append(depth)
                elif kind == "punct" and value == ")":
                    if calls and calls[-1] == depth:
                        calls.pop()
                    depth -= 1
                elif kind == "string":
                    before = text[max(0, offset - 120):offset]
                    constant = CONSTANT.search(before)
                    if constant:
                        constants.setdefault(constant.group(1), []).append((value, relative))
                    japanese = any(ord(ch) > 0x7F for ch in value)
                    if (japanese and relative not in NOT_MESSAGES) or (calls and SENTENCE.search(value)):
                        found.setdefault(value, relative)
                elif kind == "ident" and calls and value.startswith("k"):
                    named.add(value)
    for name in named:
        for value, relative in constants.get(name, []):
            if SENTENCE.search(value):
                found.setdefault(value, relative)
    return found


def normal(text):
    return CONVERSION.sub("…", text).replace("%%", "%")


def documented(markdown):
    rows = []
    for line in open(markdown, encoding="utf-8"):
        match = re.match(r"\|\s*(`[^|]*`)\s*\|", line)
        if match:
            rows.extend(re.findall(r"`([^`]+)`", match.group(1)))
    return rows


def main():
    found = source_texts(sys.argv[1])
    if len(sys.argv) == 2:
        for text, relative in sorted(found.items(), key=lambda item: (item[1], item[0])):
            print("%s\t%s" % (relative, normal(text)))
        return 0
    rows = documented(sys.argv[2])
    failed = False
    for text, relative in sorted(found.items()):
        if not any(normal(text) in row for row in rows):
            print("%s: no row of %s holds %r" % (relative, sys.argv[2], normal(text)))
            failed = True
    texts = [normal(text) for text in found]
    for row in rows:
        for piece in row.split("…"):
            if piece and not any(piece in text for text in texts):
                print("%s: %r is no text of the sources (row %r)" % (sys.argv[2], piece, row))
                failed = True
    print("%d texts of the sources, %d rows" % (len(found), len(rows)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
