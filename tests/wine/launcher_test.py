"""The menu's launcher with the user's Wine prefixes: one, two and none, on a
virtual screen under openbox, driven by real keys; and the menu entry's Exec
line run from the home folder as the menu runs it.

The real prefix (made by make_wine_prefix.sh, named by WINE_TEST_PREFIX) is
linked into a home folder of the test's own. From the environment (set by
CTest): LAUNCHER, IMPORTER_DIR (where both programs lie), DESKTOP_FILE,
SCREENGRAB, SCREENSHOT_DIR. Skipped (exit code 77) without the prefix or the
desktop tools.
"""

import os
import shlex
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app",
                                "realwindow"))
from desktop import MAIN_TITLE, PATIENCE, Desktop, missing_tools, wait_until  # noqa: E402

PREFIX = os.environ.get("WINE_TEST_PREFIX", "")
LAUNCHER = os.environ.get("LAUNCHER", "")
DESKTOP_FILE = os.environ.get("DESKTOP_FILE", "")
SCREENGRAB = os.environ.get("SCREENGRAB", "")
SCREENSHOT_DIR = os.environ.get("SCREENSHOT_DIR", tempfile.gettempdir())
PROGRAM_FOLDER = os.path.join("drive_c", "Program Files", "Tandrel-Software", "Pelora")
CHOOSER_TITLE = "Etikettenformat-Import – Pelora auswählen"
LAUNCHER_TITLE = "Etikettenformat-Import"


def tree(folder):
    """Every name below `folder` with its size and modification time."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            seen[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return seen


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.addCleanup(self.temp.cleanup)
        self.home = os.path.join(self.temp.name, "home")
        os.makedirs(self.home)
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.__exit__, None, None, None)
        self.env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "WINEDEBUG": "-all"}
        self.desktop.env.pop("WINEPREFIX", None)

    def link_prefix(self, where):
        path = os.path.join(self.home, where)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(PREFIX, path)
        return path

    def start(self, args, cwd=None, shell=False):
        env = dict(self.desktop.env)
        env.update(self.env)
        self.process = subprocess.Popen(args, cwd=cwd or self.home, env=env, shell=shell,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        self.addCleanup(self.stop)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def shot(self, name):
        os.makedirs(SCREENSHOT_DIR, exist_ok=True)
        self.desktop.screenshot(SCREENGRAB, os.path.join(SCREENSHOT_DIR, name + ".png"))

    def expect_importer_in(self, prefix):
        """The importer's window, started in the prefix's program folder with
        that prefix, and no box in front of it."""
        window = self.desktop.wait_for_active(MAIN_TITLE)
        pid = self.desktop.run(["xdotool", "getwindowpid", window]).strip()
        self.assertEqual(os.path.realpath("/proc/%s/cwd" % pid),
                         os.path.realpath(os.path.join(PREFIX, PROGRAM_FOLDER)))
        with open("/proc/%s/environ" % pid, "rb") as f:
            environ = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
        self.assertEqual(environ.get(b"WINEPREFIX", b"").decode(), prefix)
        self.assertEqual(os.readlink("/proc/%s/exe" % pid),
                         os.path.join(os.path.dirname(LAUNCHER), "etikettenimport"))
        return window

    def test_with_one_prefix_the_importer_starts_in_its_program_folder(self):
        prefix = self.link_prefix(".wine")
        self.start([LAUNCHER])
        self.expect_importer_in(prefix)
        self.shot("launcher-one-prefix")

    def test_with_two_prefixes_the_chooser_lists_both_and_starts_the_chosen(self):
        first = os.path.join(self.home, ".wine")
        os.makedirs(os.path.join(first, "drive_c", "Programme", "Pelora 6"))
        open(os.path.join(first, "drive_c", "Programme", "Pelora 6", "USERLABELS.DB"), "w").close()
        prefix = self.link_prefix(os.path.join(".local", "share", "wineprefixes", "pelora"))
        before = tree(self.home)
        self.start([LAUNCHER])
        self.desktop.wait_for_active(CHOOSER_TITLE)
        self.shot("launcher-chooser")
        self.desktop.key("Down", "Return")
        self.expect_importer_in(prefix)
        self.assertEqual(tree(first), {k[len(".wine/"):]: v for k, v in before.items()
                                       if k.startswith(".wine/")})

    def test_without_a_prefix_a_box_says_where_it_looked_and_cancel_ends(self):
        before = tree(self.home)
        self.start([LAUNCHER])
        self.desktop.wait_for_active(LAUNCHER_TITLE)
        self.shot("launcher-none-found")
        self.desktop.key("Escape")
        self.assertEqual(self.process.wait(PATIENCE), 0, self.process.stdout.read())
        self.assertEqual(tree(self.home), before)

    def test_the_menu_entrys_exec_line_from_the_home_folder_leads_to_the_importer(self):
        with open(DESKTOP_FILE, encoding="utf-8") as f:
            exec_line = next(line.split("=", 1)[1].strip() for line in f
                             if line.startswith("Exec="))
        prefix = self.link_prefix(".wine")
        # As the menu runs it: the installed programs on PATH, in the home folder.
        self.env["PATH"] = os.path.dirname(LAUNCHER) + os.pathsep + os.environ["PATH"]
        self.start(shlex.split(exec_line))
        self.expect_importer_in(prefix)


if __name__ == "__main__":
    missing = missing_tools()
    if missing or not os.path.isdir(os.path.join(PREFIX, "drive_c")):
        print("missing: " + ", ".join(missing or ["the Wine prefix"]))
        sys.exit(77)
    unittest.main()
