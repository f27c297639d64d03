"""Start-up of two Windows programs under Wine, side by side: each is started
`runs` times, alternating, after one unmeasured start each, and the time from
starting `wine PROGRAM` to the line "first_paint" on its stdout
(bench/win32/FirstPaintMark.h) is taken on this process's CLOCK_MONOTONIC.
Prints the medians and their ratio, as startup_bench does for the Qt window.

    startup_under_wine.py RUNS PROGRAM BASELINE TABLE

TABLE is the path of a label-type table without its extension (.db and .px
beside it), given to the program as both its source and its target. Wine
runs as the program meets it on a user's machine: a new prefix made by
wineboot on a virtual screen (Xvfb) with openbox, "ProfileDir" written with
`wine reg`, one wineserver started first and kept up with Wine's services
(a console program waiting on its input) for the whole run, so that every
start is a warm one.
"""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "app", "realwindow"))
from desktop import PATIENCE, Desktop, WarmWine  # noqa: E402

KEY = r"HKCU\Software\Tandrel-Software\PELORA"
PROGRAM_FOLDER = ("Program Files", "Tandrel-Software", "Pelora")
PROFILE_FOLDER = ("users", "Public", "Tandrel-Software", "Pelora")
MARK = b"first_paint\n"


def wine_environment(desktop_env, prefix):
    env = dict(desktop_env)
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No Mono or Gecko questions, no menu entries in the host's home.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "LANG": "C.UTF-8",
    })
    return env


def wine(env, *args):
    """Runs a Wine program to its end. Its output goes to nowhere, not to a
    pipe: a service that it starts would keep a pipe open."""
    subprocess.run(["wine"] + list(args), env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=10 * PATIENCE)


def place_tables(prefix, table):
    """The program's folder (returned) with the source table, the profile
    folder with the target, and "ProfileDir" naming the profile folder."""
    program = os.path.join(prefix, "drive_c", *PROGRAM_FOLDER)
    profile = os.path.join(prefix, "drive_c", *PROFILE_FOLDER)
    for folder, name in ((program, "userlabels"), (profile, "userlabels2")):
        os.makedirs(folder)
        for extension in (".db", ".px"):
            shutil.copyfile(table + extension, os.path.join(folder, name + extension))
    return program, "C:\\" + "\\".join(PROFILE_FOLDER) + "\\"


def time_once(env, folder, program):
    """Nanoseconds from starting `program` to its mark."""
    start = time.monotonic_ns()
    process = subprocess.Popen(["wine", program], cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    seen = b""
    deadline = time.monotonic() + PATIENCE
    try:
        while MARK not in seen:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([process.stdout], [], [], max(remaining, 0))
            chunk = os.read(process.stdout.fileno(), 256) if ready else b""
            if not chunk:
                raise SystemExit("startup_under_wine: %s meldete kein erstes Zeichnen "
                                 "(ein Meldungsfenster beim Start?)" % program)
            seen += chunk
        marked = time.monotonic_ns()
        # Not read to its end: a Wine service the program started may hold it.
        process.stdout.close()
        if process.wait(PATIENCE) != 0:
            raise SystemExit("startup_under_wine: %s endete mit %d" % (program,
                                                                      process.returncode))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return marked - start


def measure(runs, programs, table):
    with tempfile.TemporaryDirectory() as temp, Desktop() as desktop:
        prefix = os.path.join(temp, "wineprefix")
        os.makedirs(prefix)
        env = wine_environment(desktop.env, prefix)
        with WarmWine(env):
            folder, profile_dir = place_tables(prefix, table)
            wine(env, "reg", "add", KEY, "/v", "ProfileDir", "/t", "REG_SZ", "/d", profile_dir,
                 "/f")
            times = [[] for _ in programs]
            # One unmeasured start each: Wine's libraries and the programs in
            # the page cache, the desktop process up.
            for round_number in range(-1, runs):
                for which, program in enumerate(programs):
                    ns = time_once(env, folder, program)
                    if round_number >= 0:
                        times[which].append(ns)
            return times


def main():
    if len(sys.argv) != 5 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        raise SystemExit("Aufruf: startup_under_wine.py LÄUFE PROGRAMM VERGLEICHSPROGRAMM TABELLE")
    runs = int(sys.argv[1])
    program, baseline, table = (os.path.abspath(path) for path in sys.argv[2:])
    load_before = os.getloadavg()[0]
    program_ns, baseline_ns = measure(runs, (program, baseline), table)
    load_after = os.getloadavg()[0]
    program_ms = statistics.median(program_ns) / 1e6
    baseline_ms = statistics.median(baseline_ns) / 1e6
    print("program_ms: %.2f" % program_ms)
    print("baseline_ms: %.2f" % baseline_ms)
    print("ratio: %.3f" % (program_ms / baseline_ms))
    print("load_average: %.1f %.1f" % (load_before, load_after))
    print("program_runs_ms: " + " ".join("%.1f" % (ns / 1e6) for ns in program_ns))
    print("baseline_runs_ms: " + " ".join("%.1f" % (ns / 1e6) for ns in baseline_ns))


if __name__ == "__main__":
    main()
