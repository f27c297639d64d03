"""The Windows program as its user meets it, under Wine: a prefix with the
label application's folders, "ProfileDir" written with `wine reg`, the window
on a virtual screen under openbox, driven by real keys and clicks, the titles
read from X; then the installer, installed and uninstalled silently, and the
program started from its Start-menu shortcut.

scripts/test-windows-window.sh runs it inside a Wine prefix whose server
runs for the whole run (WINEPREFIX). Paths come from the environment:
PROGRAM (etikettenimport.exe), INSTALLER, PXTOOL (the Linux one),
MAKE_SANDBOX (the demo's tables) and SCREENSHOT_DIR.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (MAIN_TITLE, PATIENCE, Desktop, MainWindowDriving, WarmWine,  # noqa: E402
                     missing_tools, wait_until)

PROGRAM = os.environ.get("PROGRAM", "")
INSTALLER = os.environ.get("INSTALLER", "")
PXTOOL = os.environ.get("PXTOOL", "")
MAKE_SANDBOX = os.environ.get("MAKE_SANDBOX", "")
SCREENSHOT_DIR = os.environ.get("SCREENSHOT_DIR", tempfile.gettempdir())
PREFIX = os.environ.get("WINEPREFIX", "")

KEY = r"HKCU\Software\Tandrel-Software\PELORA"
PROGRAM_FOLDER = r"C:\Program Files\Tandrel-Software\Pelora"
PROFILE_FOLDER = "C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora"
# As the label application may write it: other letter case than the folders,
# an umlaut, a trailing separator to which the table's name is joined.
PROFILE_VALUE = "C:\\users\\Jürgen\\AppData\\Roaming\\TANDREL-SOFTWARE\\PELORA\\"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Etikettenformat-Import.lnk"
INSTALLED = ("etikettenimport.exe", "etikettenimport-deinstallieren.exe")
INSTALLER_TITLE = "Installation von Etikettenformat-Import Pelora 6.5"
# Where the first row of the lower grid lies in the window's client area (at
# 96 dpi).
LOWER_GRID_FIRST_ROW = (100, 264 + 28)

NO_KEY = object()
NO_VALUE = object()


def unix_path(windows_path):
    """The file of the prefix's drive C: behind a Windows path."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    return os.path.join(PREFIX, "drive_c", *windows_path[3:].split("\\"))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def files_of(folder):
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def shortcut_target_and_folder(path):
    """The target and the working folder a Windows shortcut (.lnk) holds."""
    data = read_bytes(path)
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x01:  # an item list comes first
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x02:  # the link information: the target's local path
        size, _, _, _, local_path = struct.unpack_from("<5I", data, offset)
        target = data[offset + local_path:].split(b"\0")[0].decode("cp1252")
        offset += size
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder")):
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            # Wine counts the terminating NUL, Windows does not.
            strings[name] = data[offset + 2:offset + 2 + 2 * count].decode("utf-16-le").rstrip("\0")
            offset += 2 + 2 * count
    return target, strings.get("folder")


class WindowsWindowTest(MainWindowDriving, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Class cleanups run also when this set-up fails halfway.
        cls.desktop = Desktop().__enter__()
        cls.addClassCleanup(cls.desktop.__exit__, None, None, None)
        # xdotool types umlauts only through a layout that has them.
        cls.desktop.run(["setxkbmap", "de"])
        # A new prefix, made on this screen: Wine's desktop belongs to the
        # display its first programs ran on. One server for the whole run.
        os.makedirs(PREFIX, exist_ok=True)
        cls.warm_wine = WarmWine(cls.desktop.env).__enter__()
        cls.addClassCleanup(cls.warm_wine.__exit__, None, None, None)
        cls.temp = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.temp.cleanup)
        sandbox = os.path.join(cls.temp.name, "sandbox")
        subprocess.run(["bash", MAKE_SANDBOX, "--pxtool", PXTOOL, sandbox], check=True,
                       capture_output=True, timeout=PATIENCE)
        cls.tables = os.path.join(cls.temp.name, "tables")
        shutil.copytree(os.path.join(sandbox, "program"), os.path.join(cls.tables, "program"))
        shutil.copytree(os.path.join(sandbox, "profile"), os.path.join(cls.tables, "profile"))

    def setUp(self):
        self.program_folder = unix_path(PROGRAM_FOLDER)
        self.profile_folder = unix_path(PROFILE_FOLDER)
        self.source = os.path.join(self.program_folder, "userlabels.db")
        self.target = os.path.join(self.profile_folder, "USERLABELS2.DB")
        self.fresh_folders()
        self.set_profile_dir(PROFILE_VALUE)

    # ------------------------------------------------------------ the prefix

    def fresh_folders(self, source=True, target=True):
        """The label application's two folders with the demo's tables."""
        for folder, tables, wanted in ((self.program_folder, "program", source),
                                       (self.profile_folder, "profile", target)):
            shutil.rmtree(folder, ignore_errors=True)
            if wanted:
                shutil.copytree(os.path.join(self.tables, tables), folder)
            else:
                os.makedirs(folder)

    def wine(self, *args):
        """Runs a Windows program to its end, which must succeed; its output."""
        returncode, text = self.wine_run(*args)
        if returncode != 0:
            raise AssertionError("wine %s: %d %s" % (" ".join(args), returncode, text))
        return text

    def wine_run(self, *args):
        """Runs a Windows program to its end; its exit status and output.
        The output goes through a file, not a pipe: a Wine service that the
        program starts keeps the pipe open long after the program ended."""
        with tempfile.TemporaryFile() as output:
            done = subprocess.run(["wine"] + list(args), env=self.desktop.env, stdout=output,
                                  stderr=subprocess.STDOUT, timeout=PATIENCE)
            output.seek(0)
            return done.returncode, output.read().decode(errors="replace")

    def reg(self, *args):
        """`wine reg` adding or deleting with /f. reg names every failure of
        its own in words; once, on a loaded machine, a call ended with
        status 1 and said nothing. Such a call is made again: adding twice
        changes nothing, and a key the first call did delete after all is
        gone either way."""
        returncode, text = self.wine_run("reg", *args)
        if returncode != 0 and not text.strip():
            returncode, text = self.wine_run("reg", *args)
            if returncode != 0 and args[0] == "delete" and not self.key_exists():
                returncode = 0
        if returncode != 0:
            raise AssertionError("wine reg %s: %d %s" % (" ".join(args), returncode, text))

    def key_exists(self):
        return self.wine_run("reg", "query", KEY)[0] == 0

    def set_profile_dir(self, value):
        if self.key_exists():
            self.reg("delete", KEY, "/f")
        if value is not NO_KEY:
            self.reg("add", KEY, "/f")
        if value not in (NO_KEY, NO_VALUE):
            self.reg("add", KEY, "/v", "ProfileDir", "/t", "REG_SZ", "/d", value, "/f")

    # -------------------------------------------------------------- the tables

    def pxtool(self, *args):
        return subprocess.run([PXTOOL] + list(args), capture_output=True, text=True,
                              timeout=PATIENCE)

    def rows(self, table):
        """The table's records as the engine's dump gives them, in key order;
        the table checked first."""
        check = self.pxtool("check", table)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        dump = self.pxtool("dump", table)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        return [line.split(",") for line in dump.stdout.splitlines()[1:]]

    # -------------------------------------------------------------- the window

    def start(self, command=None, folder=None, boxes=(), name="start"):
        """Starts the program (by default in the label application's folder),
        answers the start-up boxes `boxes` (their exact titles, in this
        order) with Return and waits for the main window."""
        self.main = None
        self.seen = set()
        self.program = self.desktop.start(command or ["wine", PROGRAM],
                                          folder or self.program_folder, {})
        self.addCleanup(self.end_program, self.program)
        for number, title in enumerate(boxes, 1):
            self.box(title)
            self.assertFalse(self.main_visible(), "the window came before the box %r" % title)
            self.shot("%s-box%d" % (name, number))
            self.desktop.key("Return")
        self.main = self.desktop.wait_for_new_window(None, self.seen, "the main window")
        self.assertEqual(self.desktop.window_name(self.main), MAIN_TITLE)

    def end_program(self, program):
        """A program a failed test left running must not answer the next
        test's keys."""
        if program.poll() is None:
            program.kill()
            program.wait(PATIENCE)

    def main_visible(self):
        found = self.desktop.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "^%s$" % MAIN_TITLE], check=False)
        return bool(found.strip())

    def close_and_expect_exit(self):
        self.desktop.key("alt+F4")
        try:
            self.program.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertEqual(self.program.returncode, 0, self.program.stdout.read())

    def shot(self, name):
        os.makedirs(SCREENSHOT_DIR, exist_ok=True)
        self.desktop.run(["import", "-display", self.desktop.env["DISPLAY"], "-window", "root",
                          os.path.join(SCREENSHOT_DIR, "windows-%s.png" % name)])

    # ------------------------------------------------------------------- tests

    def test_start_up_outcomes(self):
        cases = (
            # name, "ProfileDir", source table there, target table there,
            # boxes in order, whether the key exists afterwards
            ("both-tables", PROFILE_VALUE, True, True, (), True),
            ("key-missing", NO_KEY, True, True, ("Problem",), True),
            ("value-missing", NO_VALUE, True, True, ("Problem",), True),
            # Ten characters naming an existing folder: too short to count.
            ("value-too-short", "C:\\windows", True, True, ("Problem",), True),
            ("target-missing", PROFILE_VALUE, True, False, ("Fehler!",), True),
            # Without a source the registry is not even read.
            ("source-missing", NO_KEY, False, True,
             ("Zweck dieses Tools", "Keine 6.0-Etikettentypen gefunden"), False),
        )
        for name, value, source, target, boxes, key_after in cases:
            with self.subTest(name):
                self.fresh_folders(source, target)
                self.set_profile_dir(value)
                before = {folder: files_of(folder)
                          for folder in (self.program_folder, self.profile_folder)}
                self.start(boxes=boxes, name="start-" + name)
                self.shot("start-" + name)
                self.close_and_expect_exit()
                for folder, files in before.items():
                    self.assertEqual(files_of(folder), files, "a table changed")
                for table in (self.source, self.target):
                    if os.path.exists(table):
                        self.rows(table)
                self.assertEqual(self.key_exists(), key_after)

    def test_import_refuses_a_duplicate_and_closing_posts_the_pending_record(self):
        source_before = read_bytes(self.source)
        source_rows = self.rows(self.source)
        target_before = self.rows(self.target)
        names = [row[0] for row in source_rows]
        # The target has it as "HERMA 4226": names compare without regard to case.
        herma = [name.lower() for name in names].index("herma 4226")
        self.start()

        self.desktop.key(*["Down"] * herma)
        self.click_import()
        self.box("Existiert schon!")
        self.shot("duplicate")
        self.desktop.key("Return")
        self.back_to_main()

        # From the button back into the upper grid, to its first record.
        self.desktop.key("Tab", "ctrl+Home")
        self.click_import()  # pending in the lower grid
        self.shot("import-pending")
        self.click_import()  # posts it, then finds it
        self.box("Existiert schon!")
        self.desktop.key("Return")
        self.back_to_main()

        self.desktop.key("Tab", "ctrl+Home", "Down")
        self.click_import()  # still pending when the window closes
        self.close_and_expect_exit()

        self.assertEqual(read_bytes(self.source), source_before)
        self.rows(self.source)
        target = self.rows(self.target)
        self.assertEqual(len(target), len(target_before) + 2)
        self.assertEqual([row[0].lower() for row in target].count("herma 4226"), 1)
        for imported in source_rows[:2]:
            row = next(row for row in target if row[0] == imported[0])
            # Every field of the source; the target's own fields as a new
            # record gets them (the paper format's default).
            self.assertEqual(row[:len(imported)], imported)
            self.assertEqual(row[len(imported):], ["A4", ""])

    def test_a_rename_asks_first_and_a_deletion_is_confirmed(self):
        source_before = read_bytes(self.source)
        target_before = self.rows(self.target)
        self.start()

        self.desktop.type("Q")  # the upper grid has the focus
        self.box("Sicher?")
        self.shot("rename-question")
        self.desktop.key("Escape")
        self.back_to_main()

        self.desktop.click(self.main, *LOWER_GRID_FIRST_ROW)
        self.desktop.key("ctrl+Home")
        self.desktop.type("A")  # the lower grid asks after the edit began
        self.box("Sicher?")
        self.desktop.key("Return")
        self.back_to_main()
        # The new name still sorts first, so the record after it is the
        # second one, wherever the grid shows the posted record.
        self.desktop.type("ufkleber Grüße")
        self.desktop.key("Return", "ctrl+Home", "Down")

        self.desktop.key("ctrl+Delete")
        self.box("Bestätigung")
        self.shot("delete-confirmation")
        self.desktop.key("Escape")  # "Abbrechen"
        self.back_to_main()
        self.desktop.key("ctrl+Delete")
        self.box("Bestätigung")
        self.desktop.key("Return")  # "OK"
        self.back_to_main()
        self.shot("after-delete")
        self.close_and_expect_exit()

        self.assertEqual(read_bytes(self.source), source_before)
        renamed = ["Aufkleber Grüße"] + target_before[0][1:]
        self.assertEqual(self.rows(self.target), [renamed] + target_before[2:])

    def test_the_installed_program_starts_from_its_shortcut_and_uninstalls_cleanly(self):
        # The label application's own files beside the tables.
        with open(os.path.join(self.program_folder, "Pelora.ini"), "w") as f:
            f.write("[Pelora]\n")
        theirs = files_of(self.program_folder)

        self.install_with_german_pages_then_cancel()
        self.wine(INSTALLER, "/S")
        for name in INSTALLED:
            self.assertTrue(os.path.isfile(os.path.join(self.program_folder, name)), name)
        self.assertEqual(read_bytes(os.path.join(self.program_folder, INSTALLED[0])),
                         read_bytes(PROGRAM))
        target, folder = shortcut_target_and_folder(unix_path(SHORTCUT))
        self.assertEqual(target, PROGRAM_FOLDER + "\\etikettenimport.exe")
        self.assertEqual(folder, PROGRAM_FOLDER)
        self.assertIn("Etikettenformat-Import", self.wine("uninstaller", "--list"))

        # Started from the Start menu: elsewhere, the shortcut's folder counts.
        target_before = self.rows(self.target)
        self.start(["wine", "start", "/wait", SHORTCUT], folder=self.temp.name)
        self.shot("started-from-shortcut")
        self.click_import()
        self.close_and_expect_exit()
        self.assertEqual(len(self.rows(self.target)), len(target_before) + 1)

        self.uninstall(PROGRAM_FOLDER)
        self.assertEqual(files_of(self.program_folder), theirs)
        self.rows(self.source)
        self.assertFalse(os.path.exists(unix_path(SHORTCUT)))
        self.assertNotIn("Etikettenformat-Import",
                         self.wine("uninstaller", "--list"))

    def test_a_folder_the_installer_made_goes_with_the_uninstall(self):
        folder = "C:\\Etikettenimport"
        self.wine(INSTALLER, "/S", "/D=" + folder)
        self.assertEqual(sorted(os.listdir(unix_path(folder))), sorted(INSTALLED))
        self.uninstall(folder)
        self.assertFalse(os.path.exists(unix_path(folder)))

    def install_with_german_pages_then_cancel(self):
        installer = self.desktop.start(["wine", INSTALLER], self.temp.name, {})
        self.seen = set()
        self.addCleanup(self.end_program, installer)
        window = self.desktop.wait_for_new_window(None, self.seen, "the installer")
        self.assertEqual(self.desktop.window_name(window), INSTALLER_TITLE)
        self.shot("installer-welcome")
        self.desktop.key("Return")
        self.shot("installer-folder")
        self.desktop.key("Escape")  # asks whether to cancel; Return says yes
        question = self.desktop.wait_for_new_window(window, self.seen, "the question")
        self.assertEqual(self.desktop.window_name(question), INSTALLER_TITLE)
        self.desktop.key("Return")
        installer.wait(PATIENCE)
        for name in INSTALLED:
            self.assertFalse(os.path.exists(os.path.join(self.program_folder, name)), name)

    def uninstall(self, folder):
        """Runs the uninstaller silently and waits for the copy of itself that
        it starts from the temporary folder to finish."""
        self.wine(folder + "\\" + INSTALLED[1], "/S")

        def left():
            files = [name for name in INSTALLED
                     if os.path.exists(os.path.join(unix_path(folder), name))]
            if self.wine_run("reg", "query", "HKLM\\Software\\Microsoft\\Windows\\"
                             "CurrentVersion\\Uninstall\\Etikettenimport")[0] == 0:
                files.append("the uninstall key")
            return files
        try:
            wait_until(lambda: not left(), "the uninstaller")
        except AssertionError:
            # What it left, and whatever it may show, for the one who reads this.
            self.shot("uninstall-gave-up")
            running = [line for line in subprocess.run(
                ["ps", "-eo", "args"], capture_output=True, text=True).stdout.splitlines()
                if ".exe" in line.lower()]
            raise AssertionError("the uninstaller left %s; running: %s" % (
                ", ".join(left()), "; ".join(running)))


if __name__ == "__main__":
    missing = missing_tools() + [tool for tool in ("wine", "setxkbmap", "import")
                                 if shutil.which(tool) is None]
    if missing:
        print("missing: " + ", ".join(missing))
        sys.exit(1)
    unittest.main()
