"""The importer as its user meets it: a real window on a virtual screen under a
window manager, driven by real keys and clicks, the titles read from X.

Paths come from the environment (set by CTest): IMPORTER_PROGRAM, PXTOOL,
SCREENGRAB, MAKE_SANDBOX and SCREENSHOT_DIR (where each test leaves its
pictures). Without Xvfb, openbox or xdotool the tests are skipped (exit code
77), except in CI, where that is a failure.
"""

import fcntl
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (MAIN_TITLE, PATIENCE, SCREEN, Desktop, MainWindowDriving,  # noqa: E402
                     run_tests_if_tools_present, wait_until)

PROGRAM = os.environ.get("IMPORTER_PROGRAM", "")
PXTOOL = os.environ.get("PXTOOL", "")
SCREENGRAB = os.environ.get("SCREENGRAB", "")
MAKE_SANDBOX = os.environ.get("MAKE_SANDBOX", "")
SCREENSHOT_DIR = os.environ.get("SCREENSHOT_DIR", tempfile.gettempdir())

# The engine's write lock: one byte far beyond the table's end (TableLocks).
WRITE_LOCK_OFFSET = 0x4000000000000000

LABEL_FIELDS = ("Name:A30!,SpaltenAnz:S,ZeilenAnz:S,RandL:I,RandO:I,Breite:I,Hoehe:I,Ax:I,"
                "Ay:I,Quer:L,MaxFAnz:S,Drucktyp:S")


def in_any_case(folder, name):
    """The entry of `folder` that is `name` in any letter case: the demo's
    6.5 table is named in upper case, as a Windows program may write it."""
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    return os.path.join(folder, name)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class RealWindowTest(MainWindowDriving, unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.addCleanup(self.temp.cleanup)
        self.sandbox = os.path.join(self.temp.name, "sandbox")
        subprocess.run(["bash", MAKE_SANDBOX, "--pxtool", PXTOOL, self.sandbox], check=True,
                       capture_output=True, timeout=PATIENCE)
        self.source = os.path.join(self.sandbox, "program", "userlabels.db")
        self.target = in_any_case(os.path.join(self.sandbox, "profile"), "userlabels2.db")
        self.desktop = Desktop().__enter__()
        self.seen = set()
        self.addCleanup(self.desktop.__exit__, None, None, None)

    def start(self):
        self.program = self.desktop.start(
            [PROGRAM], os.path.join(self.sandbox, "program"),
            {"WINEPREFIX": os.path.join(self.sandbox, "wineprefix")})
        self.main = self.desktop.wait_for_active(MAIN_TITLE)
        self.assertEqual(self.desktop.window_name(self.main), MAIN_TITLE)

    def close_main(self):
        self.desktop.key("alt+F4")

    def expect_exit(self):
        try:
            self.program.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertEqual(self.program.returncode, 0, self.program.stdout.read())

    def shot(self, name):
        os.makedirs(SCREENSHOT_DIR, exist_ok=True)
        self.desktop.screenshot(SCREENGRAB, os.path.join(SCREENSHOT_DIR, name + ".png"))

    def test_a_failed_import_leaves_nothing_that_closing_could_write(self):
        # A 6.0 table with a field the 6.5 table does not have.
        csv = os.path.join(self.temp.name, "source.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.write("Name,SpaltenAnz,ZeilenAnz,RandL,RandO,Breite,Hoehe,Ax,Ay,Quer,MaxFAnz,"
                    "Drucktyp,Bemerkung\n"
                    "Adressetikett 70x37,3,8,0,45,700,370,700,370,false,5,1,Kanzlei\n")
        for extension in (".db", ".px", ".val"):
            os.remove(self.source[:-3] + extension)
        subprocess.run([PXTOOL, "create", self.source, "--fields",
                        LABEL_FIELDS + ",Bemerkung:A40", "--key", "1", "--level", "7", "--block-size", "2048",
                        "--codepage", "1252", "--sort", "DBWINUS0", "--records", csv],
                       check=True, capture_output=True, timeout=PATIENCE)
        before = read_bytes(self.target)
        self.start()

        self.click_import()
        self.box(MAIN_TITLE)
        self.shot("failed-import")
        self.desktop.key("Return")
        self.back_to_main()
        self.close_main()
        self.expect_exit()
        self.assertEqual(read_bytes(self.target), before)

    def test_closing_with_a_record_that_cannot_be_saved_asks_and_nein_keeps_it(self):
        before = read_bytes(self.target)
        self.start()
        self.click_import()
        # Another program is in the middle of a post now (a reader would be
        # waited out).
        with open(self.target, "r+b") as held:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, WRITE_LOCK_OFFSET)

            self.close_main()
            self.box(MAIN_TITLE)  # the engine's error
            self.desktop.key("Return")
            self.box("Sicher?")
            self.shot("close-question")
            self.desktop.key("Return")  # "Nein" is the default
            self.back_to_main()
            self.assertIsNone(self.program.poll())

            self.close_main()
            self.box(MAIN_TITLE)
            self.desktop.key("Return")
            self.box("Sicher?")
            self.desktop.key("alt+j")
            self.expect_exit()
        self.assertEqual(read_bytes(self.target), before)

    def names(self, table):
        dump = subprocess.run([PXTOOL, "dump", table], check=True, capture_output=True,
                              text=True, timeout=PATIENCE).stdout
        return [line.split(",")[0] for line in dump.splitlines()[1:]]

    def test_while_the_label_application_holds_the_folder_the_import_waits_for_it(self):
        before = read_bytes(self.target)
        names_before = self.names(self.target)
        self.start()
        self.click_import()  # the current label type, pending in the lower grid
        # The label application's engine marks the folder in use: a live
        # process (this one) holds its lock file.
        with open(os.path.join(self.sandbox, "profile", "PDOXUSRS.LCK"), "wb"):
            self.click_import()  # posts the pending record first: refused
            self.box(MAIN_TITLE)
            self.shot("label-application-open")
            self.desktop.key("Return")
            self.back_to_main()

            self.close_main()
            self.box(MAIN_TITLE)
            self.desktop.key("Return")
            self.box("Sicher?")
            self.desktop.key("Return")  # "Nein" keeps the record
            self.back_to_main()
            self.assertIsNone(self.program.poll())
            self.assertEqual(read_bytes(self.target), before)
        # Closed; its lock file stays behind, held by nobody.
        self.close_main()
        self.expect_exit()
        names = self.names(self.target)
        self.assertEqual(len(names), len(names_before) + 1, names)
        self.assertTrue(set(names_before) < set(names), names)

    def test_a_windows_profile_path_in_a_wine_prefix_leads_to_the_target(self):
        # The sandbox is a Wine prefix: "ProfileDir" is C:\users\Jürgen\...\PELORA\
        # in other letter case than its folders, the target named USERLABELS2.DB.
        names_before = self.names(self.target)
        self.start()  # no box comes first
        self.shot("wine-prefix-start")
        self.click_import()
        self.close_main()
        self.expect_exit()
        names = self.names(self.target)
        self.assertEqual(len(names), len(names_before) + 1, names)

    def test_boxes_carry_their_own_captions_and_the_delete_question_is_centred(self):
        before = read_bytes(self.source)
        self.start()
        # Away from the middle, so that a box over the window would show.
        self.desktop.move(self.main, 0, 0)

        self.desktop.key("ctrl+Delete")  # the upper grid has the focus
        box = self.box("Bestätigung")
        x, y, width, height = self.desktop.geometry(box)
        self.assertLessEqual(abs(x + width / 2 - SCREEN[0] / 2), 20, (x, y, width, height))
        self.assertLessEqual(abs(y + height / 2 - SCREEN[1] / 2), 30, (x, y, width, height))
        self.shot("delete-confirmation")
        self.desktop.key("Escape")
        self.back_to_main()

        self.desktop.type("Q")  # a rename in the upper grid asks first
        self.box("Sicher?")
        self.shot("rename-question")
        self.desktop.key("Escape")
        self.back_to_main()

        self.close_main()
        self.expect_exit()
        self.assertEqual(read_bytes(self.source), before)


if __name__ == "__main__":
    run_tests_if_tools_present()
