#!/usr/bin/python3
"""Every command the user documentation shows, run as written against real mpv (with
mpv-mpris) on a private session bus.

    doc_commands.py SOURCE BUILD_BIN SCENARIO      (SCENARIO: see the table at the end)

`listed` checks that the commands read from the documents (doc_text.py) and the table COMMANDS
below are the same set, so a command added to or changed in the documents fails until a test
runs it. The other scenarios run them. Exit status 0 when the scenario holds, 1 with the
reasons on standard error otherwise.
"""
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import doc_text  # noqa: E402
from line_reader import LineReader  # noqa: E402
from xvfb import start_xvfb  # noqa: E402

SOURCE, BIN = sys.argv[1], sys.argv[2]
BUILD = os.path.dirname(BIN)
ARTIST, TITLE, ALBUM = "Nora Vale", "Harbour Lights", "Low Tide"
TRACK = "%s - %s " % (ARTIST, TITLE)
ICON_JSON = '{"title":null,"image":"StatusBarButtonImage"}'
ITEM_TITLE, PANEL_TITLE = "Melobar status item", "Melobar now playing"
STANDIN = os.path.join(SOURCE, "tests", "melobar", "standin-player.sh")
failures = []

# What runs each documented command: the scenario's name. Entry points and names of tools are
# listed with what they are, not run here.
NOT_RUN = {
    "make demo": "entry point: runs the program interactively",
    "make check": "entry point: the suite this test is part of",
    "make check PRESET=asan": "entry point: the suite under a sanitizer preset",
    "make check-fast": "entry point: the suite but the tests labelled slow",
    "ctest -LE slow": "what make check-fast runs: the suite this test is part of",
    "make bench": "entry point: the benchmarks (scripts/run-bench.sh)",
    "make fuzz": "entry point: the fuzz targets (scripts/run-fuzz.sh)",
    "make deb": "entry point: cpack -G DEB, as packaging.deb does and checks",
    ".ci/run": "entry point: the suite under three presets",
    "bash scripts/install-deps.sh": "entry point: every make target runs it first",
    "cmake --preset default && cmake --build --preset default -j": "the build this test runs in",
    "ctest --preset default": "the suite this test is part of",
    "bash scripts/install-deps.sh gnome-shell gnome-shell-extension-appindicator":
        "installs GNOME Shell, which only the opt-in GNOME tests need",
    "cmake --preset default -DMELOBAR_TEST_GNOME_SHELL=ON && cmake --build --preset default -j":
        "the build with the opt-in GNOME tests, which run GNOME Shell (not in this suite)",
    "ctest --preset default -R desktops.gnome --output-on-failure":
        "the opt-in GNOME tests themselves (desktops.gnome, desktops.gnome-wayland)",
    "sudo apt-get install ./build/melobar_1.0.0_amd64.deb":
        "installs into the machine's /usr; packaging.deb checks the package",
    "sudo apt-get remove melobar": "the same package removed again",
    "sudo": "the name of a tool", "man": "the name of a tool", "jq": "the name of a tool",
    "bench/": "a folder", "scripts/": "a folder",
    "melobar --text-format": "the name of an option",
}
COMMANDS = {
    "melobar": "no_display",
    "build/bin/melobar": "no_display",
    "melobar --player vlc": "no_display",
    "melobar --demo": "no_display",
    "melobar --osascript=PROG": "no_display",
    "dbus-run-session melobar": "no_display",
    "melobar --headless": "streams",
    "melobar --headless --format=waybar": "streams",
    "melobar --headless --format=text": "streams",
    "melobar --headless --format=FORMAT": "streams",
    "melobar --headless --format=waybar|text": "streams",
    "melobar --player mpv --headless": "streams",
    "melobar --demo --headless": "streams",
    "melobar --headless --demo": "streams",
    "jq --unbuffered -r '.title // \"\"'": "streams",
    "melobar --once --format=text": "once",
    "melobar --once --format=FORMAT": "once",
    "case $BLOCK_BUTTON in 1) melobar --toggle-panel ;; 2) melobar --play-pause ;; "
    "4) melobar --previous ;; 5) melobar --next ;; esac; melobar --once --format=text": "once",
    "melobar --help": "information",
    "melobar --version": "information",
    "export PATH=$PWD/build/bin:$PATH": "information",
    "melobar --notify": "notify",
    "melobar --select-player mpv": "select",
    "melobar --toggle-panel": "instance",
    "melobar --play-pause": "instance",
    "melobar --next": "instance",
    "melobar --previous": "instance",
    "melobar --quit": "instance",
    "busctl --user call io.github.melobar.Melobar /io/github/melobar/Melobar "
    "io.github.melobar.Melobar TogglePanel": "instance",
    "cmake --install build --prefix ~/.local": "install",
    "~/.local/bin/melobar --headless --demo": "install",
    "mkdir -p ~/.config/autostart": "install",
    "cp /usr/share/melobar/autostart/melobar.desktop ~/.config/autostart/": "install",
    "man melobar": "install",
    "man -l PREFIX/share/man/man1/melobar.1.gz": "install",
    "cc -std=c11 main.c $(pkg-config --cflags --libs audrix)": "install",
    "melobar --once --format=text --text-format '{title} by {artist}'": "templates",
    "melobar --headless --ignore-player firefox --ignore-player chromium": "templates",
    "melobar --headless --format=waybar --text-format '{title} \u00b7 {artist}' --max-length 40":
        "templates",
    "melobar --headless --format=waybar --text-format '{title} \u00b7 {artist} \u00b7 {album}' "
    "--max-length 32": "templates",
    # The manual page's form of the README's line above (roff's quote and middle dot).
    "melobar --headless --format=waybar --text-format \\(aq{title} \\[pc] {artist}\\(aq "
    "--max-length 40": "templates",
}
GENMON_SCRIPT_START = "#!/bin/sh\n# ~/.local/bin/melobar-genmon\n"


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr, flush=True)
    return condition


def wait_for(predicate, limit=10.0, step=0.05):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def scenario_listed(_session):
    """The documents' commands and the table are the same set."""
    shown = doc_text.commands(SOURCE)
    known = set(COMMANDS) | set(NOT_RUN)
    for command, where in shown.items():
        if command.startswith(GENMON_SCRIPT_START):
            continue  # the Generic Monitor script: run whole by scenario once
        check(command in known, "%s shows a command no test runs: %r" % (", ".join(where),
                                                                          command))
    for command in known - set(shown):
        check(False, "the table names a command the documents no longer show: %r" % command)
    check(any(c.startswith(GENMON_SCRIPT_START) for c in shown),
          "docs/bars.md no longer shows the Generic Monitor script")


class Session:
    """A private session bus with mpv playing a tagged tone, a HOME and a PATH with the built
    melobar first; no display unless one is started."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="melobar-docs-")
        self.processes = []
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                   "QT_QPA_PLATFORM")}
        self.env.update(HOME=os.path.join(self.folder, "home"),
                        XDG_RUNTIME_DIR=os.path.join(self.folder, "runtime"),
                        PATH=BIN + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        os.makedirs(self.env["HOME"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.xvfb = None

    def start(self, argv, **options):
        # A session of its own: the whole group is ended at the close, and only it.
        process = subprocess.Popen(argv, env=options.pop("env", self.env),
                                   start_new_session=True, **options)
        self.processes.append(process)
        return process

    def start_bus(self):
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([bus.stdout], [], [], 10)
        address = bus.stdout.readline().strip() if ready else ""
        if not address:
            raise SystemExit("dbus-daemon named no address in 10 s")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_mpv(self):
        """Two tagged tones in a playlist, so that next and previous have somewhere to go."""
        tracks = []
        for number, title in ((1, TITLE), (2, "Tide Tables")):
            track = os.path.join(self.folder, "%d.ogg" % number)
            subprocess.run(["sox", "-n", "--comment", "TITLE=" + title, "--add-comment",
                            "ARTIST=" + ARTIST, "--add-comment", "ALBUM=" + ALBUM, track, "synth", "600", "sine", "440", "vol",
                            "0.05"], check=True, timeout=30)
            tracks.append(track)
        self.start(["mpv", "--no-config", "--no-video", "--ao=null", "--idle=no",
                    "--no-terminal", "--script=/usr/lib/mpv-mpris/mpris.so", *tracks],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(lambda: self.mpv("PlaybackStatus") == "Playing"), "mpv does not play")
        # mpv plays before it has read the file's tags (its title is the file's name until
        # then): the commands start once it names the track.
        check(wait_for(lambda: self.mpv("title") == TITLE), "mpv never named its track")

    def mpv(self, what):
        """mpv's PlaybackStatus, or its title ("title"), over MPRIS; None without an answer."""
        result = subprocess.run(
            ["playerctl", "-p", "mpv", "status" if what == "PlaybackStatus" else "metadata",
             *([] if what == "PlaybackStatus" else ["xesam:title"])],
            env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout.strip() or None if result.returncode == 0 else None

    def start_display(self):
        self.xvfb, display = start_xvfb(1280, 800, limit=10)
        self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")

    def window(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               env=self.env, capture_output=True, text=True, timeout=10)
        return found.returncode == 0 and bool(found.stdout.split())

    def shell(self, command, limit=20, **options):
        """A command as a shell runs it: (status, standard output, standard error)."""
        done = subprocess.run(["/bin/sh", "-c", command], env=options.pop("env", self.env),
                              capture_output=True, text=True, timeout=limit, **options)
        return done.returncode, done.stdout, done.stderr

    def first_line(self, command, limit=10.0):
        """The first line a stream command prints, then the command ended; None if none came
        within the limit."""
        process = self.start(["/bin/sh", "-c", command], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        line = LineReader(process.stdout).line(limit)
        self.end(process)
        return line

    def lines_until(self, command, wanted, limit=10.0):
        """The lines a stream command prints until `wanted` (a line, or a test of one) or the
        limit, then it ended."""
        process = self.start(["/bin/sh", "-c", command], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        reader, lines = LineReader(process.stdout), []
        done = wanted if callable(wanted) else (lambda line: line == wanted)
        deadline = time.monotonic() + limit
        while not (lines and done(lines[-1])):
            line = reader.line(deadline - time.monotonic())
            if line is None:
                break
            lines.append(line)
        self.end(process)
        return lines

    def end(self, process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def close(self):
        for process in reversed(self.processes):
            try:
                self.end(process)
            except ProcessLookupError:
                pass
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


def track_line(form):
    return {"json": json.dumps({"title": TRACK, "image": None}, separators=(",", ":")),
            "text": TRACK}.get(form)


def scenario_no_display(session):
    """The desktop commands where there is no display run headless: each prints the JSON line
    of the player it follows (mpv's track, the demo's, the stand-in's, or the icon)."""
    session.start_bus()
    session.start_mpv()
    session.env["STANDIN_STATE"], session.env["STANDIN_ARTIST"] = "kPSP", "Tom Lark"
    session.env["STANDIN_TITLE"] = "Stand In"
    expected = {
        "melobar": track_line("json"),
        "build/bin/melobar": track_line("json"),
        "melobar --player vlc": ICON_JSON,  # no VLC on the bus
        "melobar --demo": track_line("json"),  # the demo's first track has the same tags
        "melobar --osascript=PROG": '{"title":"Tom Lark - Stand In ","image":null}',
        "dbus-run-session melobar": ICON_JSON,  # a bus of its own, with no player on it
    }
    for command, line in expected.items():
        run = command.replace("PROG", STANDIN)
        if command == "build/bin/melobar":
            run = os.path.join(BIN, "melobar")
        # The icon may come first while the player is being found: then its line.
        lines = session.lines_until(run, line)
        check(line in lines, "%r with no display printed %r, not %r" % (command, lines, line))


def scenario_streams(session):
    """The --headless streams in every form against mpv: the first track line, as a bar reads
    it; the same through jq."""
    session.start_bus()
    session.start_mpv()
    waybar = json.dumps({"text": TRACK, "tooltip": "%s\n%s" % (ARTIST, TITLE),
                         "class": "playing", "alt": "playing"}, separators=(",", ":"))
    runs = {
        "melobar --headless": track_line("json"),
        "melobar --headless --format=json": track_line("json"),
        "melobar --headless --format=waybar": waybar,
        "melobar --headless --format=text": track_line("text"),
        "melobar --player mpv --headless": track_line("json"),
        "melobar --demo --headless": track_line("json"),
        "melobar --headless --demo": track_line("json"),
        "melobar --headless | jq --unbuffered -r '.title // \"\"'": TRACK,
    }
    for command, expected in runs.items():
        # The icon may come first while the player is being found: then the track.
        lines = session.lines_until(command, expected)
        check(lines[-1:] == [expected] and len(lines) <= 2,
              "%r printed %r, not %r" % (command, lines, expected))
    # jq's answer for the icon: an empty line, not "null".
    status, output, _ = session.shell(
        "echo '%s' | jq --unbuffered -r '.title // \"\"'" % ICON_JSON)
    check(status == 0 and output == "\n", "jq printed %r for the icon line" % output)


def scenario_once(session):
    """--once against a playing mpv prints its track and exits 0, alone and as i3blocks's
    block (no button) and Generic Monitor's script run it; LXQt's Custom Command runs the
    command as written (its plugin runs it through the shell and shows what it printed)."""
    session.start_bus()
    session.start_mpv()
    for command in ("melobar --once --format=text", "melobar --once --format=json",
                    "melobar --once --format=waybar"):
        started = time.monotonic()
        status, output, errors = session.shell(command, limit=10)
        took = time.monotonic() - started
        lines = output.splitlines()
        check(status == 0, "%r exited %d: %s" % (command, status, errors.strip()))
        form = command.rsplit("=", 1)[1]
        wanted = track_line(form) if form != "waybar" else None
        if wanted:
            check(lines == [wanted], "%r printed %r, not %r" % (command, output, wanted))
        else:
            check(len(lines) == 1 and json.loads(lines[0]).get("text") == TRACK,
                  "%r printed %r" % (command, output))
        check(took < 3.0, "%r took %.1f s" % (command, took))
    block = [c for c in COMMANDS if c.startswith("case $BLOCK_BUTTON")][0]
    status, output, errors = session.shell(block, limit=10)
    check(status == 0 and output == TRACK + "\n",
          "the i3blocks block printed %r (status %d) %s" % (output, status, errors.strip()))

    script = [c for c in doc_text.commands(SOURCE) if c.startswith(GENMON_SCRIPT_START)][0]
    path = os.path.join(session.folder, "melobar-genmon")
    with open(path, "w") as out:
        out.write(script + "\n")
    os.chmod(path, 0o755)
    status, output, errors = session.shell(path, limit=10)
    check(status == 0 and output == "<txt>%s</txt><txtclick>melobar --toggle-panel</txtclick>\n"
          % TRACK, "the Generic Monitor script printed %r %s" % (output, errors.strip()))


def scenario_information(session):
    """--help and --version print and exit 0; the README's PATH line makes the build's
    melobar the one a shell finds."""
    for command in ("melobar --help", "melobar --version"):
        status, output, _ = session.shell(command)
        check(status == 0 and output.strip(), "%r exited %d with %r" % (command, status, output))
    tree = os.path.join(session.folder, "tree")
    os.makedirs(tree)
    os.symlink(BUILD, os.path.join(tree, "build"))
    env = dict(session.env, PATH="/usr/bin:/bin")
    status, output, _ = session.shell("export PATH=$PWD/build/bin:$PATH; command -v melobar",
                                      env=env, cwd=tree)
    check(status == 0 and output.strip() == os.path.join(tree, "build", "bin", "melobar"),
          "after the README's export, the shell finds %r" % output)


def scenario_instance(session):
    """The commands to the running desktop instance, against one on a virtual display that
    follows mpv: the panel opens and closes, mpv pauses and plays, skips and comes back, the
    bus call does what --toggle-panel does, --quit ends it. And Qt's -platform offscreen,
    with no display, runs the desktop instance, not a headless one."""
    session.start_bus()
    session.start_mpv()
    offscreen = session.start([os.path.join(BIN, "melobar"), "-platform", "offscreen",
                               "--demo"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: session.shell("melobar --quit")[0] == 0),
          "melobar -platform offscreen with no display took no commands (ran headless?)")
    try:
        check(offscreen.wait(10) == 0, "the offscreen instance did not end with status 0")
    except subprocess.TimeoutExpired:
        check(False, "the offscreen instance still runs 10 s after --quit")
    check(offscreen.stdout.read() == b"", "the offscreen instance printed status lines")

    session.start_display()
    program = session.start(["melobar"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: session.window(ITEM_TITLE)), "the desktop instance shows no item")
    for command, opened in (("melobar --toggle-panel", True), ("melobar --toggle-panel", False),
                            ([c for c in COMMANDS if c.startswith("busctl")][0], True),
                            ("melobar --toggle-panel", False)):
        status, _, errors = session.shell(command)
        check(status == 0, "%r exited %d: %s" % (command, status, errors.strip()))
        check(wait_for(lambda: session.window(PANEL_TITLE) == opened),
              "%r left the panel %s" % (command, "closed" if opened else "open"))
    for command, what, expected in (("melobar --play-pause", "PlaybackStatus", "Paused"),
                                    ("melobar --play-pause", "PlaybackStatus", "Playing"),
                                    ("melobar --next", "title", "Tide Tables"),
                                    ("melobar --previous", "title", TITLE)):
        status, _, errors = session.shell(command)
        check(status == 0, "%r exited %d: %s" % (command, status, errors.strip()))
        check(wait_for(lambda: session.mpv(what) == expected),
              "after %r mpv's %s is %r, not %r" % (command, what, session.mpv(what), expected))
    status, _, _ = session.shell("melobar --quit")
    check(status == 0, "melobar --quit exited %d" % status)
    try:
        check(program.wait(10) == 0, "the instance did not end with status 0 on --quit")
    except subprocess.TimeoutExpired:
        check(False, "the instance still runs 10 s after --quit")
    status, _, errors = session.shell("melobar --toggle-panel")
    check(status == 1 and len(errors.splitlines()) == 1,
          "with no instance --toggle-panel exited %d: %r" % (status, errors))


def scenario_install(session):
    """docs/install.md in a HOME of the test's own: the install into ~/.local and its program,
    the autostart copy, the manual page, the C line with pkg-config; the installed tree against
    the document's table; the C++, C and CMake examples are those the consumer tests build."""
    home = session.env["HOME"]
    tree = os.path.join(session.folder, "tree")  # the source tree's build folder, as named
    os.makedirs(tree)
    os.symlink(BUILD, os.path.join(tree, "build"))
    status, _, errors = session.shell("cmake --install build --prefix ~/.local >/dev/null",
                                      limit=120, cwd=tree)
    if not check(status == 0, "cmake --install into ~/.local failed: %s" % errors):
        return
    prefix = os.path.join(home, ".local")
    line = session.first_line("~/.local/bin/melobar --headless --demo")
    check(line == track_line("json"), "the installed program printed %r" % line)
    status, _, errors = session.shell(
        "mkdir -p ~/.config/autostart && "
        "cp %s/share/melobar/autostart/melobar.desktop ~/.config/autostart/" % prefix)
    check(status == 0 and os.path.exists(os.path.join(home, ".config", "autostart",
                                                      "melobar.desktop")),
          "the autostart copy failed: %s" % errors)
    status, output, _ = session.shell("MANPATH=%s/share/man man -P cat melobar" % prefix)
    check(status == 0 and "EXIT STATUS" in output, "man melobar from the prefix failed")
    status, output, _ = session.shell("man -P cat -l %s/share/man/man1/melobar.1.gz" % prefix)
    check(status == 0 and "EXIT STATUS" in output, "man -l of the installed page failed")

    # The document's examples, built as they stand: the C one with its cc line, the C++ one
    # with its CMake lines, each inside a main() that returns 0 when the demo plays.
    install_md = os.path.join(SOURCE, "docs", "install.md")
    c_example, = doc_text.code_blocks(install_md, "c")
    cpp_example, = doc_text.code_blocks(install_md, "cpp")
    cmake_example, = doc_text.code_blocks(install_md, "cmake")
    sh_lines = [line for block in doc_text.code_blocks(install_md, "sh")
                for line in block.splitlines() if line.startswith("cc ")]

    def program(example, ending):
        includes = [l for l in example.splitlines() if l.startswith("#include")]
        body = [l for l in example.splitlines() if l and not l.startswith("#include")]
        return "\n".join(includes + ["int main(void) {"] + ["  " + l for l in body]
                         + ["  " + ending, "}", ""])

    work = os.path.join(session.folder, "c")
    os.makedirs(work)
    with open(os.path.join(work, "main.c"), "w") as out:
        out.write(program(c_example, "return state == AudrixPlayerStatePlaying ? 0 : 1;"))
    env = dict(session.env, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
    for line in sh_lines:
        command = line.split("#")[0].strip()
        if os.environ.get("C_FLAGS"):
            command += " " + os.environ["C_FLAGS"]  # a sanitizer build's libraries need its runtime
        status, _, errors = session.shell(command, limit=60, cwd=work, env=env)
        check(status == 0, "docs/install.md's %r failed: %s" % (command, errors.strip()))
    status, _, errors = session.shell("LD_LIBRARY_PATH=%s/lib ./a.out" % prefix, cwd=work,
                                      env=env)
    check(status == 0, "the C example did not find the demo playing: %s" % errors.strip())

    work = os.path.join(session.folder, "cpp")
    os.makedirs(work)
    with open(os.path.join(work, "main.cpp"), "w") as out:
        out.write(program(cpp_example,
                          "return state == PlayerState::playing && title ? 0 : 1;"))
    with open(os.path.join(work, "CMakeLists.txt"), "w") as out:
        out.write("cmake_minimum_required(VERSION 3.25)\nproject(Example LANGUAGES CXX)\n"
                  "set(CMAKE_CXX_STANDARD 20)\nadd_executable(myprogram main.cpp)\n"
                  + cmake_example)
    flags = os.environ.get("CXX_FLAGS", "")
    status, _, errors = session.shell(
        "cmake -S . -B out -DCMAKE_PREFIX_PATH=%s -DCMAKE_CXX_FLAGS='%s' "
        "-DCMAKE_EXE_LINKER_FLAGS='%s' >/dev/null && cmake --build out >/dev/null && "
        "out/myprogram" % (prefix, flags, flags), limit=120, cwd=work)
    check(status == 0, "docs/install.md's CMake example did not build and run: %s"
          % errors.strip()[-2000:])

    # The table of the installed tree names what is installed, and everything installed.
    with open(install_md) as document:
        table = document.read().split("The installed tree:", 1)[1].split("\n\n", 2)[1]
    installed = set()
    for folder, _, files in os.walk(prefix):
        for name in files:
            installed.add(os.path.relpath(os.path.join(folder, name), prefix))
    named = set()
    for row in table.splitlines()[2:]:
        cell = row.split("|")[1]
        paths = re.findall(r"`([^`]+)`", cell)
        base = os.path.dirname(paths[0]) if paths and "/" in paths[0] else ""
        full = [p if "/" in p or not base else base + "/" + p
                for p in paths if not p.startswith(".")]
        named.update(full)
        # `.so.1`, `.so` after a library: its links.
        for suffix in (p for p in paths if p.startswith(".")):
            named.update(p.split(".so")[0] + suffix for p in full)
    for path in sorted(installed):
        covered = any(path == n or (n.endswith("…") and path.startswith(n[:-1]))
                      or (n.endswith("/") and path.startswith(n))
                      or (n.endswith("*.h") and path.startswith(n[:-3]) and path.endswith(".h"))
                      or ("{" in n and re.fullmatch(
                          n.replace(".", r"\.").replace("*", "[^/]*").replace(
                              "{16x16…256x256,scalable}", r"(\d+x\d+|scalable)"), path))
                      for n in named)
        check(covered, "docs/install.md's table leaves out the installed %s" % path)


def scenario_templates(session):
    """--text-format, --max-length and --ignore-player as the README, the bars' recipe and the
    manual page show them, against mpv."""
    session.start_bus()
    session.start_mpv()
    status, output, errors = session.shell(
        "melobar --once --format=text --text-format '{title} by {artist}'", limit=10)
    check(status == 0 and output == "%s by %s\n" % (TITLE, ARTIST),
          "the --once template printed %r (status %d) %s" % (output, status, errors.strip()))
    ignoring = "melobar --headless --ignore-player firefox --ignore-player chromium"
    lines = session.lines_until(ignoring, track_line("json"))
    check(lines[-1:] == [track_line("json")], "%r printed %r" % (ignoring, lines))
    shaped = {
        "melobar --headless --format=waybar --text-format '{title} \u00b7 {artist}' "
        "--max-length 40": "%s \u00b7 %s" % (TITLE, ARTIST),
        # 32 characters at the most, the last one the ellipsis.
        "melobar --headless --format=waybar --text-format '{title} \u00b7 {artist} \u00b7 {album}' "
        "--max-length 32": ("%s \u00b7 %s \u00b7 %s" % (TITLE, ARTIST, ALBUM))[:31] + "\u2026",
    }
    for command, text in shaped.items():
        found = []

        def shows_text(line, text=text, found=found):
            try:
                shown = json.loads(line).get("text")
            except ValueError:
                return False
            found.append(shown)
            return shown == text

        lines = session.lines_until(command, shows_text)
        check(found[-1:] == [text], "%r showed %r, not %r" % (command, found, text))


def scenario_notify(session):
    """--notify against mpv: a notification for the track playing, and one for the next that
    replaces it, at a stand-in notification server (tests/support/notification_daemon.py)."""
    session.start_bus()
    server = session.start(["/usr/bin/python3", os.path.join(SOURCE, "tests", "support",
                                                             "notification_daemon.py")],
                           stdout=subprocess.PIPE, text=True)
    calls = LineReader(server.stdout)
    if not check(calls.line(10) == "ready", "the stand-in notification server did not start"):
        return
    session.start_mpv()
    command = [c for c in COMMANDS if COMMANDS[c] == "notify"][0]
    session.start(["/bin/sh", "-c", command], stdout=subprocess.DEVNULL)
    first = calls.line(10)
    if not check(first is not None, "%r showed no notification" % command):
        return
    first = json.loads(first)
    check((first["summary"], first["body"]) == (TITLE, "%s\n%s" % (ARTIST, ALBUM)),
          "%r showed %r" % (command, first))
    subprocess.run(["playerctl", "-p", "mpv", "next"], env=session.env, timeout=10)
    second = calls.line(10)
    if check(second is not None, "%r showed nothing for the next track" % command):
        second = json.loads(second)
        check(second["summary"] == "Tide Tables" and second["replaces_id"] == first["id"],
              "%r showed %r for the next track" % (command, second))


def scenario_select(session):
    """--select-player against a desktop instance that follows the playing mpv: chosen, the
    paused stand-in player is the one --play-pause plays; a name no player has exits 1 with
    one line; once mpv is chosen again --play-pause pauses mpv."""
    session.start_bus()
    session.start_mpv()
    fake = session.start(["/usr/bin/python3", os.path.join(SOURCE, "tests", "support",
                                                           "fake_mpris_player.py"), "fake"],
                         stdout=subprocess.PIPE, text=True)
    if not check(LineReader(fake.stdout).line(10) == "ready", "the fake player did not start"):
        return
    control = ("busctl --user call org.mpris.MediaPlayer2.fake /org/mpris/MediaPlayer2 "
               "org.melobar.FakePlayer ")
    status, _, errors = session.shell(control + "SetMetadata 'a{sv}b' 2 xesam:title s Quiet "
                                      "xesam:artist as 1 Ann true")
    check(status == 0, "the fake player took no metadata: %s" % errors.strip())
    session.start_display()
    session.start(["melobar"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_for(lambda: session.window(ITEM_TITLE)), "the desktop instance shows no item")
    command = [c for c in COMMANDS if COMMANDS[c] == "select"][0]

    status, _, errors = session.shell(command.replace("mpv", "fake"))
    check(status == 0, "--select-player fake exited %d: %s" % (status, errors.strip()))
    session.shell("melobar --play-pause")
    # busctl writes each entry of the log quoted: "Play", not the Player interface's name.
    check(wait_for(lambda: '"Play"' in session.shell(control + "CallLog")[1]),
          "--play-pause after --select-player fake did not reach the fake player")
    check(session.mpv("PlaybackStatus") == "Playing", "mpv was paused instead")

    status, _, errors = session.shell("melobar --select-player vlc")
    check(status == 1 and len(errors.splitlines()) == 1,
          "--select-player vlc exited %d: %r" % (status, errors))

    status, _, errors = session.shell(command)
    check(status == 0, "%r exited %d: %s" % (command, status, errors.strip()))
    session.shell("melobar --play-pause")
    check(wait_for(lambda: session.mpv("PlaybackStatus") == "Paused"),
          "after %r, --play-pause did not pause mpv" % command)
    session.shell("melobar --quit")


SCENARIOS = {
    "templates": scenario_templates,
    "select": scenario_select,
    "notify": scenario_notify,
    "listed": scenario_listed,
    "no_display": scenario_no_display,
    "streams": scenario_streams,
    "once": scenario_once,
    "information": scenario_information,
    "instance": scenario_instance,
    "install": scenario_install,
}

if __name__ == "__main__":
    signal.alarm(150)  # a hard deadline for the whole scenario
    session = Session()
    try:
        SCENARIOS[sys.argv[3]](session)
    finally:
        session.close()
    sys.exit(1 if failures else 0)
