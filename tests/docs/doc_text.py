"""The commands the user documentation shows (README.md, docs/*.md, the manual page), read
from its text: the code blocks a user would copy, the bars' configuration lines that run a
command, and the commands written inline."""
import glob
import os
import re

# Inline code that is a command to type, by how it starts.
COMMAND_START = re.compile(r"^(melobar|build/bin/melobar|~/\.local/bin/melobar|busctl|jq|man|"
                           r"make|bash|cmake|ctest|export|dbus-run-session|scripts/|bench/|"
                           r"\.ci/run|sudo|cc|mkdir|cp)(\s|$)")
FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.M | re.S)
CONFIG_LINE = re.compile(r"^\s*(command|exec|click-[a-z]+|scroll-[a-z]+)\s*=\s*(.+?)\s*$")
JSON_COMMAND = re.compile(r'^\s*"(exec|on-[a-z-]+)":\s*"(.*)",?\s*$')


def documents(source):
    paths = [os.path.join(source, "README.md")] + sorted(
        glob.glob(os.path.join(source, "docs", "*.md")))
    return paths + [os.path.join(source, "packaging", "melobar.1")]


def _shell_lines(block):
    if block.startswith("#!"):
        return [block.rstrip("\n")]  # a script: the whole of it is the command
    found = []
    for line in block.splitlines():
        line = re.sub(r"\s+#\s.*$", "", line).strip()
        if line and not line.startswith("#"):
            found.append(line)
    return found


def _markdown_commands(text):
    found = []
    for language, block in FENCE.findall(text):
        if language == "sh":
            found += _shell_lines(block)
        elif language in ("ini", "json"):
            for line in block.splitlines():
                match = CONFIG_LINE.match(line) or JSON_COMMAND.match(line)
                if match:
                    found.append(match.group(2))
    prose = FENCE.sub("", text)
    for span in re.findall(r"`([^`]+)`", prose):
        span = " ".join(span.split())
        if COMMAND_START.match(span):
            found.append(span)
    return found


def _man_text(text):
    return (text.replace("\\-", "-").replace("\\e", "\\").replace("\\(dq", '"')
            .replace("\\[u266A]", "\u266a"))


def _manual_commands(text):
    found = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE", text, re.M | re.S):
        for line in _man_text(block).splitlines():
            if COMMAND_START.match(line):
                found.append(line.strip())
    for quoted in re.findall(r'^\.B[IR]* "([^"]+)"', text, re.M):
        quoted = _man_text(quoted)
        if COMMAND_START.match(quoted):
            found.append(quoted)
    return found


def commands(source):
    """{command: [the documents that show it]}, in the order first shown."""
    shown = {}
    for path in documents(source):
        with open(path, encoding="utf-8") as document:
            text = document.read()
        found = _manual_commands(text) if path.endswith(".1") else _markdown_commands(text)
        for command in found:
            shown.setdefault(command, [])
            name = os.path.relpath(path, source)
            if name not in shown[command]:
                shown[command].append(name)
    return shown


def code_blocks(path, language):
    """The fenced blocks of that language in a Markdown document, in order."""
    with open(path, encoding="utf-8") as document:
        return [block for lang, block in FENCE.findall(document.read()) if lang == language]


if __name__ == "__main__":
    import sys
    for command, where in commands(sys.argv[1]).items():
        print("%-70s %s" % (command.replace("\n", "\\n")[:200], ", ".join(where)))
