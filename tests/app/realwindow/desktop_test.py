"""The virtual screen the window tests stand on (desktop.py).

A screen that comes up only now and then makes every window test fail now
and then, on a busy machine most of all; these cases hold the two things a
start depends on: the X server stays as it is when its clients come and go,
and a start that fails says why and leaves nothing running.
"""

import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import Desktop, run_tests_if_tools_present  # noqa: E402


class DesktopTest(unittest.TestCase):
    def test_the_screen_outlives_its_last_client(self):
        with Desktop() as screen:
            screen.run(["xprop", "-root", "-f", "_DESKTOP_TEST", "8s", "-set", "_DESKTOP_TEST",
                        "kept"])
            # openbox was the one client that stayed; now every probe below
            # is the last to leave. A server that started afresh after one
            # of them would have lost the property, or turned the next away.
            screen.manager.terminate()
            screen.manager.wait(desktop.PATIENCE)
            for _ in range(5):
                done = subprocess.run(["xprop", "-root", "_DESKTOP_TEST"], env=screen.env,
                                      capture_output=True, text=True, timeout=desktop.PATIENCE)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.strip(), '_DESKTOP_TEST(STRING) = "kept"')
                # Time for the server to notice that the probe has gone.
                time.sleep(0.2)

    def test_a_window_manager_that_ends_is_reported_and_nothing_stays_running(self):
        with tempfile.TemporaryDirectory() as folder:
            fake = os.path.join(folder, "openbox")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\necho 'no display for me' >&2\nexit 3\n")
            os.chmod(fake, stat.S_IRWXU)
            started = []
            real_popen = subprocess.Popen

            def recording_popen(*args, **kwargs):
                process = real_popen(*args, **kwargs)
                started.append(process)
                return process

            screen = Desktop()
            screen.env["PATH"] = folder + os.pathsep + screen.env.get("PATH", "")
            with mock.patch.object(desktop.subprocess, "Popen", recording_popen):
                with self.assertRaises(AssertionError) as failure:
                    screen.__enter__()
            message = str(failure.exception)
            self.assertIn("openbox ended with status 3", message)
            self.assertIn("no display for me", message)
            # The X server, the window manager and the probes: none
            # outlives the attempt.
            self.assertEqual([p.args[0] for p in started[:2]], ["Xvfb", "openbox"])
            self.assertEqual([p.args[0] for p in started if p.poll() is None], [])


if __name__ == "__main__":
    run_tests_if_tools_present()
