#!/usr/bin/env python3
"""Fails when a source file includes a header its layer may not see.

Usage: scripts/check-layers.py [SOURCE_DIR]

Every quoted include is resolved to the file it names (the including file's folder first, then
its part's src/, then the public include folders) and judged by the part that owns that file;
system includes are judged by the library they belong to. The parts and what each may include:

  Audrix/                      the bridge: the foundation's interface only
  Melobar/ (but main.cpp)      the program: the bridge and the platform's interfaces
  Melobar/main.cpp             picks the backends: also demo, osascript, mpris, headless, bus;
                               the desktop backend is a module it loads, never a header
  platform/foundation/         nothing above it; no GUI header
  platform/foundation/curl/    the http module: the foundation's headers and libcurl
  platform/foundation/sdbus/   the bounded greeting of the session bus, built into bus and
                               mpris: the foundation's headers and sd-bus (the only part that
                               includes sd-bus itself)
  platform/ui/                 the foundation
  platform/bus/                commands to the running instance over the session bus: the
                               foundation and the greeting
  platform/demo|osascript|mpris/   player backends: the foundation (mpris: also the greeting)
  platform/headless|qt/        UI backends: the UI half and the foundation (qt: also the bus)
  platform/backends/           the choice by name: the foundation and the player backends

Inside platform/qt/src/ every file lives in a room, and a room includes only its own files,
the rooms below it and the backend's public header:

  shared/    what the others all use (image conversion, window hints, the bus connection)
  status/    the status item on every host: shared/
  panel/     the panel window and its widgets: shared/ (never the status item)
  session/   the event loop, the platform choice and the backend that ties them: all rooms;
             the only room that sees both the status item and the panel

No two files include each other, counting a header and its source (Name.h, Name.cpp in one
folder) as one: the peer table that makes the widgets is not included by them.

Tests, benchmarks and fuzz targets pick backends freely and are not checked.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
ROOT = ROOT.resolve()

# Part -> the parts whose headers it may include (its own always).
ALLOWED = {
    "foundation": set(),
    "curl": {"foundation"},
    "sdbus": {"foundation"},
    "ui": {"foundation"},
    "bus": {"foundation", "sdbus"},
    "demo": {"foundation"},
    "osascript": {"foundation"},
    "mpris": {"foundation", "sdbus"},
    "headless": {"ui", "foundation"},
    "qt": {"ui", "foundation", "bus"},
    "backends": {"foundation", "demo", "osascript", "mpris"},
    "audrix": {"foundation"},
    "program": {"audrix", "ui", "foundation"},
    "main": {"program", "audrix", "ui", "foundation", "demo", "osascript", "mpris", "headless",
             "bus"},
}

# The rooms of platform/qt/src/ -> the rooms each may include (its own always).
QT_ROOMS = {
    "shared": set(),
    "status": {"shared"},
    "panel": {"shared"},
    "session": {"shared", "status", "panel"},
}

# System headers that belong to one library, and the parts that may include them.
SYSTEM = [
    (re.compile(r"^(Q[A-Za-z]+|Qt[A-Za-z]*/.*)$"), "Qt", {"qt"}),
    (re.compile(r"^(X11|xcb|GL|EGL|wayland-.*|gtk.*|gdk.*)/"), "a windowing system", {"qt"}),
    (re.compile(r"^curl/"), "libcurl", {"curl"}),
    (re.compile(r"^sdbus-c\+\+/"), "sdbus-c++", {"mpris", "qt", "bus"}),
    (re.compile(r"^systemd/"), "sd-bus (the greeting's own)", {"sdbus"}),
    (re.compile(r"^(png|jpeglib|jerror)\.h$"), "an image codec", {"foundation"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}


def part_of(path):
    relative = path.relative_to(ROOT).as_posix()
    if relative == "Melobar/main.cpp":
        return "main"
    if relative.startswith("Melobar/"):
        return "program"
    if relative.startswith("Audrix/"):
        return "audrix"
    if relative.startswith("platform/foundation/curl/"):
        return "curl"
    if relative.startswith("platform/foundation/sdbus/"):
        return "sdbus"
    match = re.match(r"platform/([^/]+)/", relative)
    if match:
        return match.group(1)  # a folder not in ALLOWED is reported as unknown
    return None


def qt_room(path):
    """The room of a file of platform/qt/: its folder under src/, "include" for the public
    headers (every room may include them), "" for a file of src/ outside any room."""
    relative = path.relative_to(ROOT).parts
    if relative[:2] != ("platform", "qt") or len(relative) < 4:
        return None
    if relative[2] == "include":
        return "include"
    if relative[2] != "src":
        return None
    return relative[3] if len(relative) > 4 else ""


def room_problem(path, target):
    """Why a file of platform/qt/ may not include `target` of the same part; None if it may."""
    room, target_room = qt_room(path), qt_room(target)
    if room is None or room == "include" or target_room in (None, "include", room):
        return None
    if target_room not in QT_ROOMS:
        return f"is in platform/qt/src/{target_room or '.'}, which is no room of the Qt backend"
    if target_room not in QT_ROOMS[room]:
        return f"is in the {target_room} room, which the {room} room may not include"
    return None


def part_root(path):
    relative = path.relative_to(ROOT).parts
    if relative[0] == "platform":
        return ROOT.joinpath(*relative[:2])
    return ROOT / relative[0]


PUBLIC_INCLUDES = sorted(ROOT.glob("platform/*/include")) + [
    ROOT / "platform" / "foundation" / "sdbus" / "include", ROOT / "Audrix" / "include",
    ROOT / "Melobar"]


def resolve(including, name):
    root = part_root(including)
    for folder in [including.parent, root / "src", root / "include", *PUBLIC_INCLUDES]:
        candidate = folder / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def component(path):
    """A header and its source, as one: the path without its suffix."""
    return path.relative_to(ROOT).with_suffix("").as_posix()


def include_cycles(graph):
    """The groups of components that include one another (strongly connected, more than one),
    each sorted, found iteratively (Tarjan's algorithm)."""
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph.get(target, ())))))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    cycles.append(sorted(group))
    return cycles


def main():
    problems = []
    graph = {}
    checked = 0
    sources = [path for folder in ("Audrix", "Melobar", "platform")
               for path in sorted((ROOT / folder).glob("**/*"))]
    for path in sources:
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(ROOT).as_posix()
        part = part_of(path)
        if part is None:
            continue
        if part not in ALLOWED:
            problems.append(f"{relative}: platform/{part} is no known part; name what it may "
                            "include in scripts/check-layers.py")
            continue
        room = qt_room(path)
        if room is not None and room != "include" and room not in QT_ROOMS:
            problems.append(f"{relative}: platform/qt/src/{room or '.'} is no room; put the file "
                            "in one of " + ", ".join(sorted(QT_ROOMS)) + " or name the room in "
                            "scripts/check-layers.py")
            continue
        checked += 1
        edges = graph.setdefault(component(path), set())
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            kind, name = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            where = f"{relative}:{line}"
            if kind == "<":
                for pattern, library, parts in SYSTEM:
                    if pattern.search(name) and part not in parts:
                        problems.append(f"{where}: <{name}> is {library}, not for {part}")
                continue
            target = resolve(path, name)
            if target is None:
                problems.append(f'{where}: "{name}" names no file of the tree')
                continue
            owner = part_of(target) if ROOT in target.parents else None
            if owner is not None and component(target) != component(path):
                edges.add(component(target))
            if owner is None:
                problems.append(f'{where}: "{name}" is outside the layered folders')
            elif owner != part and owner not in ALLOWED[part]:
                problems.append(f'{where}: "{name}" belongs to {owner}, which {part} may not include')
            elif owner == part and (why := room_problem(path, target)):
                problems.append(f'{where}: "{name}" {why}')

    for cycle in include_cycles(graph):
        problems.append("these include one another (a header and its source counted as one): "
                        + ", ".join(cycle))

    # No backend compiled into the foundation or the UI library from another folder.
    for cmake in sorted((ROOT / "platform").glob("**/CMakeLists.txt")):
        relative = cmake.relative_to(ROOT).as_posix()
        text = cmake.read_text(encoding="utf-8")
        for library, home in (("MelobarFoundation", "platform/foundation/"), ("MelobarUi", "platform/ui/")):
            if re.search(rf"target_sources\(\s*{library}\b", text) and not relative.startswith(home):
                problems.append(f"{relative}: adds sources to {library} from outside {home}")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s) with the includes", file=sys.stderr)
        return 1
    print(f"check-layers: {checked} files, every include within its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
