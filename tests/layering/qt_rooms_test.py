#!/usr/bin/env python3
"""scripts/check-layers.py on small trees of the Qt backend's rooms: each case adds one file
with its includes to a tree that holds a header in every room and a widget with its peer
table, and says whether the check must pass, and if not, what its complaint says."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# File -> what it includes.
TREE = {
    "platform/qt/include/platform/qt/QtBackend.h": [],
    "platform/qt/src/shared/ImageConversion.h": [],
    "platform/qt/src/status/StatusIcon.h": [],
    "platform/qt/src/panel/FocusRing.h": [],
    "platform/qt/src/panel/WidgetPeer.h": [],
    "platform/qt/src/panel/ButtonWidget.h": ["panel/WidgetPeer.h"],
    "platform/qt/src/panel/WidgetPeers.h": [],
    "platform/qt/src/panel/WidgetPeers.cpp": ["panel/WidgetPeers.h", "panel/ButtonWidget.h"],
    "platform/qt/src/session/QtEventLoop.h": [],
}

# (the file added, what it includes, None when the check passes or what its complaint says)
CASES = [
    ("panel/ButtonWidget.cpp", ["status/StatusIcon.h"],
     "the status room, which the panel room may not include"),
    ("status/StatusText.cpp", ["panel/FocusRing.h"],
     "the panel room, which the status room may not include"),
    ("shared/PointerForwarder.cpp", ["status/StatusIcon.h"],
     "the status room, which the shared room may not include"),
    ("status/StatusNotifierItem.cpp", ["session/QtEventLoop.h"],
     "the session room, which the status room may not include"),
    # The widget back to the table that makes it: the two include one another.
    ("panel/ButtonWidget.cpp", ["panel/ButtonWidget.h", "panel/WidgetPeers.h"],
     "include one another"),
    ("panel/ButtonWidget.cpp", ["panel/ButtonWidget.h", "panel/FocusRing.h"], None),
    ("panel/PanelWindow.cpp", ["panel/WidgetPeers.h", "shared/ImageConversion.h"], None),
    ("status/StatusItem.cpp", ["shared/ImageConversion.h", "platform/qt/QtBackend.h"], None),
    ("session/QtUiBackend.cpp", ["status/StatusIcon.h", "panel/FocusRing.h",
                                 "shared/ImageConversion.h", "session/QtEventLoop.h"], None),
    ("Loose.cpp", [], "platform/qt/src/. is no room"),
    ("tray/XEmbedTray.cpp", ["shared/ImageConversion.h"], "platform/qt/src/tray is no room"),
]


def check(added, includes):
    with tempfile.TemporaryDirectory(prefix="melobar-layers-") as root:
        root = pathlib.Path(root)
        files = dict(TREE, **{"platform/qt/src/" + added: includes})
        for name, included in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text("".join(f'#include "{header}"\n' for header in included))
        return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                              text=True, timeout=30)


class QtRooms(unittest.TestCase):
    def test_cases(self):
        for added, includes, complaint in CASES:
            with self.subTest(file=added, includes=includes):
                result = check(added, includes)
                if complaint is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(str(pathlib.PurePath(added).with_suffix("")), result.stderr)
                    self.assertIn(complaint, result.stderr)


if __name__ == "__main__":
    unittest.main()
