"""The processes a test started, and theirs: found by parentage under /proc, never by name
across the machine (a developer's own bar and melobar run beside the tests)."""
import os


def _parents():
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                # pid (comm) state ppid ...: comm may hold spaces and parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # gone meanwhile
        parents[int(name)] = int(fields[1])
    return parents


def descendants(pid):
    """The living processes below `pid` (children, grandchildren ...), as a set of PIDs."""
    parents = _parents()
    found, frontier = set(), {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found


def command_line(pid):
    """The argument vector of a process, or None once it has gone."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return [part.decode(errors="replace") for part in cmdline.read().split(b"\0")[:-1]]
    except OSError:
        return None


def below(pid, matches):
    """The PIDs below `pid` whose argument vector satisfies `matches`."""
    return {child for child in descendants(pid)
            if (lambda argv: bool(argv) and matches(argv))(command_line(child))}
