"""A virtual screen with a window manager, the importer on it, and real input.

Offscreen tests with a scripted message box cannot see what the user sees:
the title a window manager draws, where a dialog lands, which window has the
keyboard. These helpers run the program as it runs for a user: on Xvfb under
openbox, driven by xdotool's synthetic keyboard and mouse (XTEST), and read
the window titles from the X server.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SCREEN = (1024, 768)
MAIN_TITLE = "Etikettenformat-Import Pelora 6.5"
# How long anything the program does may take before a test gives up; far
# above what it needs, so that a busy machine does not fail a test.
PATIENCE = 30.0

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop")

# Where the import button's centre lies in the main window's client area
# (at 96 dpi), the same in both programs since they share the form.
BUTTON = (201 + 89 // 2, 216 + 25 // 2)


def missing_tools():
    return [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]


def run_tests_if_tools_present():
    """unittest.main(), unless a tool is missing: then CI fails and a
    developer's machine skips (CTest's SKIP_RETURN_CODE 77)."""
    missing = missing_tools()
    if missing:
        print("missing: " + ", ".join(missing))
        sys.exit(1 if os.environ.get("CI") else 77)
    unittest.main()


def wait_until(condition, what, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.1)


class WarmWine:
    """One Wine server for a whole run in the prefix of `env` (WINEPREFIX),
    started before the prefix is made, with a console program that waits on
    its input all along: Wine ends its own services when its last program
    ends and starts them again, for seconds, with the next."""

    def __init__(self, env):
        self.env = env
        self._server = False
        self._keeper = None

    def __enter__(self):
        try:
            subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=PATIENCE)
            self._server = True
            subprocess.run(["wineboot", "--init"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=10 * PATIENCE)
            self._keeper = subprocess.Popen(["wine", "cmd.exe"], env=self.env,
                                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self._keeper is not None:
            self._keeper.stdin.close()
            self._keeper.wait(PATIENCE)
            self._keeper = None
        if self._server:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=PATIENCE)
            self._server = False
        return False


class Desktop:
    """Xvfb with openbox; the X display is this object's `env`, openbox's
    process its `manager`."""

    def __init__(self):
        self.env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self._processes = []
        self.manager = None
        self._manager_output = None
        self._started_dir = None

    def __enter__(self):
        # Nobody calls __exit__ for a screen that failed to come up: what had
        # started must not outlive the attempt.
        try:
            self._bring_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _bring_up(self):
        read_end, write_end = os.pipe()
        # -noreset: an X server by default starts afresh whenever its last
        # client leaves, and a client connecting meanwhile is turned away.
        # A probe that came and went before openbox connected was enough:
        # openbox ended at once ("Failed to open the display").
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "%dx%dx24" % SCREEN],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self._processes.append(xvfb)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise AssertionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display
        self._manager_output = tempfile.TemporaryFile()
        # openbox names itself on the root window (_NET_SUPPORTING_WM_CHECK)
        # as it begins to start; a window mapped before it has finished is
        # never mapped at all. It runs the --startup command once it has.
        self._started_dir = tempfile.TemporaryDirectory()
        self._started = os.path.join(self._started_dir.name, "started")
        self.manager = subprocess.Popen(
            ["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(self._started)],
            env=self.env, stdout=self._manager_output, stderr=subprocess.STDOUT)
        self._processes.append(self.manager)
        wait_until(self._manager_ready, "openbox")

    def __exit__(self, *exc):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes = []
        if self._manager_output is not None:
            self._manager_output.close()
            self._manager_output = None
        if self._started_dir is not None:
            self._started_dir.cleanup()
            self._started_dir = None
        return False

    def _manager_ready(self):
        if os.path.exists(self._started):
            return True
        if self.manager.poll() is not None:
            # It will not come any more: say why now, not after the patience.
            self._manager_output.seek(0)
            raise AssertionError("openbox ended with status %d: %s" % (
                self.manager.returncode,
                self._manager_output.read().decode(errors="replace").strip()))
        return False

    def run(self, args, check=True):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True,
                              timeout=PATIENCE)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def start(self, args, cwd, extra_env):
        env = dict(self.env)
        env.update(extra_env)
        process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self._processes.append(process)
        return process

    # ---------------------------------------------------------- windows

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return out or None

    def keyboard_window(self):
        """The window that gets the keys: the one the window manager calls
        active, once the X input focus has followed it. The window manager
        names a window active before the program has taken the focus, and
        keys sent in between go elsewhere; after a program ends, the name
        may even be left over from its window, whose id a new program's
        window then takes as soon as it is mapped."""
        window = self.active_window()
        if window is None:
            return None
        focus = self.run(["xdotool", "getwindowfocus"], check=False).strip()
        return window if focus == window else None

    def window_name(self, window, check=True):
        """The title X holds for the window; None (with check=False) when the
        window is gone."""
        done = subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                              capture_output=True, text=True, timeout=PATIENCE)
        if done.returncode != 0:
            if check:
                raise AssertionError("no window %s: %s" % (window, done.stderr))
            return None
        return done.stdout.rstrip("\n")

    def active_name(self):
        window = self.active_window()
        return self.window_name(window, check=False) if window else None

    def wait_for_active(self, name):
        """Waits until the window with the keyboard is titled `name`; its id."""
        def check():
            window = self.keyboard_window()
            return window if window and self.window_name(window, check=False) == name else None
        try:
            return wait_until(check, "an active window titled %r" % name)
        except AssertionError:
            raise AssertionError("active window %r, not %r" % (self.active_name(), name))

    def wait_for_new_window(self, main, seen, what):
        """Waits for a window other than `main` and those in `seen` to take
        the keyboard, adds it to `seen` and returns its id. A box answered
        before may still be active for a moment, and may be gone by the time
        it is asked for its name; a new program's hidden window may have
        taken the id of a window of a program that ended: none of them
        counts."""
        def check():
            window = self.keyboard_window()
            if not window or window == main or window in seen:
                return None
            return window if self.viewable(window) else None
        window = wait_until(check, what)
        seen.add(window)
        return window

    def viewable(self, window):
        out = self.run(["xwininfo", "-id", window], check=False)
        return "Map State: IsViewable" in out

    def geometry(self, window):
        """Position and size of the window's client area on the screen."""
        # xwininfo, not xdotool: xdotool counts the frame's offset twice.
        values = {}
        for line in self.run(["xwininfo", "-id", window]).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[key]) for key in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def move(self, window, x, y):
        self.run(["xdotool", "windowmove", "--sync", window, str(x), str(y)])

    # ------------------------------------------------------------ input

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", "--delay", "80"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", "80", text])

    def click(self, window, x, y):
        """A click at x, y of the window's client area."""
        self.run(["xdotool", "mousemove", "--window", window, "--sync", str(x), str(y),
                  "click", "1"])

    def screenshot(self, grabber, path):
        self.run([grabber, path])


class MainWindowDriving:
    """What a test does with the importer's main window, whichever program
    shows it. Needs `desktop`, `main` (the main window's id) and `seen` (the
    ids of the windows met so far)."""

    def box(self, title):
        """Waits for a new box in front of the main window; its id. The title
        must be exactly `title`: what the window manager draws is all the user
        has."""
        window = self.desktop.wait_for_new_window(self.main, self.seen,
                                                  "a box titled %r" % title)
        self.assertEqual(self.desktop.window_name(window), title)
        return window

    def back_to_main(self):
        wait_until(lambda: self.desktop.keyboard_window() == self.main, "the main window")

    def click_import(self):
        self.desktop.click(self.main, *BUTTON)
