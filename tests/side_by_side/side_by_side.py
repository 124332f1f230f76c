#!/usr/bin/python3
"""Two runs side by side in one directory never damage each other's plots or files.

1. The map viewer waits at the cursor of a screen plot (option A, hardcopy B)
   while the pattern plotter runs to its end in the same directory with
   hardcopy B; then the cursor key and Y to the hardcopy question. Both
   programs get their complete PostScript file: the viewer the experiment's
   BENZENE.PS, taken at its hardcopy option, and the plotter BENZENE_2.PS,
   which it names on the console. Needs an X display (tools/with-xvfb.sh) and
   xdotool; skipped without them.
2. Repeated pairs of concurrent runs (both programs, hardcopy options A to E,
   both past their option dialogue before either plots): every hardcopy file
   is byte for byte the file of the same run made alone (but for the date and
   time printed on the plots), under its own name
   or, for the printer file the other run holds, under the free name the run
   announces; nothing else (no recording, no temporary) is left.

Usage: side_by_side.py BUILD_DIR SOURCE_DIR [--repeat N] [--seed S] [--keep DIR]
"""
import argparse
import fcntl
import os
import platform
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import program_runs as pr  # noqa: E402

# The plots carry the date and time they were drawn at (as "Dec 15 12:23:40
# 2026"): two runs made at different moments differ there and nowhere else.
CLOCK = re.compile(rb"[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}")
DIVERTED = re.compile(r" (\S+) is being written by another run; this run writes its hardcopy to (\S+)\n")


def without_clock(data):
    return CLOCK.sub(b"<date and time>", data)


def diversions(console):
    return dict(DIVERTED.findall(console))


def expect_pair(build, example, work, plans, alone, failures, label):
    """Two runs at once in one directory against the same runs made alone."""
    directory = pr.fresh_directory(example, work / label)
    runs = [pr.Run(build, plan, directory, f"{label}.{k}.console") for k, plan in enumerate(plans)]
    if not all(run.past_options() for run in runs):
        failures.append(f"{label}: a run never got past its options")
    for run in runs:
        run.give_rest()
    rcs = [run.finish() for run in runs]
    left = pr.new_files(directory)
    expected = {}
    for k, (run, rc) in enumerate(zip(runs, rcs)):
        console = run.text()
        if rc != alone[plans[k]][0]:
            failures.append(f"{label}: run {k} ({plans[k][0]}) ended with status {rc}\n{console[-2000:]}")
        renamed = diversions(console)
        for name, data in alone[plans[k]][1].items():
            expected[renamed.get(name, name)] = data
    if sorted(left) != sorted(expected):
        failures.append(f"{label}: files left {sorted(left)}, expected {sorted(expected)}")
    for name, data in expected.items():
        if name in left and without_clock(left[name]) != without_clock(data):
            failures.append(f"{label}: {name} differs from the file of the run made alone")
    # Two runs wanting one printer file: exactly one of them writes beside it.
    wanted = [set(alone[s][1]) & {n for n in alone[s][1] if n.startswith("BENZENE.")} for s in plans]
    said = [diversions(run.text()) for run in runs]
    shared = wanted[0] & wanted[1]
    for name in shared:
        if sum(name in s for s in said) != 1:
            failures.append(f"{label}: {name} wanted by both runs, diverted by {sum(name in s for s in said)}")
    for k, s in enumerate(said):
        for name in s:
            if name not in shared:
                failures.append(f"{label}: run {k} wrote beside {name}, which the other run did not want")
    if not failures or not failures[-1].startswith(label):
        shutil.rmtree(directory)
    return [sorted(s.values()) for s in said]


def syscall_waits():
    """Numbers of the system calls a program sleeps in while it waits for the window."""
    machine = platform.machine()
    if machine == "x86_64":
        return {7, 23, 270, 271}  # poll, select, pselect6, ppoll
    if machine in ("aarch64", "arm64"):
        return {72, 73}  # pselect6, ppoll
    return None


def waits_for_window(pid, calls):
    """The program sleeps in poll or select without using the processor, several looks in a row."""
    last = None
    for look in range(4):
        if look:
            time.sleep(0.1)
        try:
            nr = int(Path(f"/proc/{pid}/syscall").read_text().split()[0])
            stat = Path(f"/proc/{pid}/stat").read_text()
        except (OSError, ValueError, IndexError):
            return False
        fields = stat[stat.rfind(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])
        if nr not in calls or (last is not None and ticks != last):
            return False
        last = ticks
    return True


def wait_until(seconds, done):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.1)
    return False


def display_turn():
    """Window tests of parallel test processes take turns on one display."""
    display = os.environ.get("DISPLAY", "").replace("/", "_").replace(":", "_")
    handle = open(f"/tmp/vesk_display{display}.lock", "a")
    fcntl.flock(handle, fcntl.LOCK_EX)
    return handle


def screen_scenario(build, example, work, failures):
    calls = syscall_waits()
    if not os.environ.get("DISPLAY") or shutil.which("xdotool") is None or calls is None:
        print("screen scenario skipped: it needs an X display, xdotool and a known processor")
        return
    # The same plots made alone: the viewer's without a screen (the cursor
    # help is never recorded, so the page is the same), the plotter's as it is.
    viewer_plot = "FOBS\nD 1.0\nP\n"
    _, viewer_alone, _ = pr.run_alone(build, example, ("rhoview", "Z\nB\n", viewer_plot + "Q\n"), work / "viewer")
    plotter_spec = ("patview", "Z\nB\n", "H 1\nP\n\nN\nX\n")
    _, plotter_alone, _ = pr.run_alone(build, example, plotter_spec, work / "plotter")

    turn = display_turn()
    directory = pr.fresh_directory(example, work / "screen")
    viewer = pr.Run(build, ("rhoview", "A\nY\nB\n", ""), directory, "screen.viewer.console")
    try:
        if not viewer.past_options():
            failures.append("screen: the viewer never got past its options\n" + viewer.text())
            return
        viewer.process.stdin.write(viewer_plot)
        viewer.process.stdin.flush()
        found = subprocess.run("timeout 30 xdotool search --sync --onlyvisible --name '^giza$' | head -1",
                               shell=True, capture_output=True, text=True).stdout.split()
        if not found or not wait_until(30, lambda: waits_for_window(viewer.process.pid, calls)):
            failures.append("screen: the viewer never waited at the cursor\n" + viewer.text())
            return
        window = found[0]

        # Meanwhile the pattern plotter runs to its end in the same directory.
        plotter = pr.Run(build, plotter_spec, directory, "screen.plotter.console")
        plotter.give_rest()
        plotter.finish()

        # Keys go to the window under the pointer, and only once the viewer
        # waits for them again; a key that comes too early is sent again.
        subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], check=False)
        for attempt in range(5):
            wait_until(10, lambda: waits_for_window(viewer.process.pid, calls))
            subprocess.run(["xdotool", "key", "x"], check=False)
            if viewer.wait_for("Do you want hardcopy of this plot", 5):
                break
        if "Do you want hardcopy of this plot" not in viewer.text():
            failures.append("screen: no hardcopy question after the cursor key\n" + viewer.text())
            return
        viewer.process.stdin.write("Y\nQ\n")
        viewer.process.stdin.close()
        viewer.finish()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()
            viewer.finish()
        turn.close()

    viewer_console, plotter_console = viewer.text(), plotter.text()
    if "Input/output error" in viewer_console:
        failures.append("screen: the viewer stopped on an I/O error\n" + viewer_console[-1500:])
    expected_line = " BENZENE.PS is being written by another run; this run writes its hardcopy to BENZENE_2.PS\n"
    if expected_line not in plotter_console:
        failures.append("screen: the plotter did not name its file\n" + plotter_console[-1500:])
    left = pr.new_files(directory)
    if sorted(left) != ["BENZENE.PS", "BENZENE_2.PS"]:
        failures.append(f"screen: files left {sorted(left)}")
        return
    if without_clock(left["BENZENE.PS"]) != without_clock(viewer_alone["BENZENE.PS"]):
        failures.append("screen: the viewer's BENZENE.PS differs from its plot made alone")
    if without_clock(left["BENZENE_2.PS"]) != without_clock(plotter_alone["BENZENE.PS"]):
        failures.append("screen: the plotter's BENZENE_2.PS differs from its plot made alone")
    for name in left:
        gs = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", str(directory / name)],
                            capture_output=True, text=True)
        if gs.returncode != 0 or "Error" in gs.stdout + gs.stderr:
            failures.append(f"screen: Ghostscript refuses {name}:\n{gs.stdout}{gs.stderr}")
    print("screen scenario: the viewer wrote BENZENE.PS, the plotter BENZENE_2.PS; both complete")


def pairs(repeat, seed):
    """Pairs of runs: first the printer files both want, then a random mix."""
    chosen = [(("rhoview", "B"), ("patview", "B")), (("patview", "A"), ("patview", "A")),
              (("rhoview", "D"), ("rhoview", "B")), (("rhoview", "C"), ("patview", "E"))]
    rng = random.Random(seed)
    while len(chosen) < repeat:
        chosen.append(tuple((rng.choice(["rhoview", "patview"]), rng.choice("ABCDE")) for _ in range(2)))
    return chosen[:repeat]


def spec_of(program, option, tag):
    return pr.rhoview_run(option, tag) if program == "rhoview" else pr.patview_run(option, tag)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("source", type=Path)
    parser.add_argument("--repeat", type=int, default=4)
    parser.add_argument("--seed", type=int, default=14)
    parser.add_argument("--keep", type=Path, help="work in this new directory and keep what failed")
    args = parser.parse_args()
    build, source = args.build.resolve(), args.source.resolve()
    failures = []
    if args.keep:
        args.keep.mkdir(parents=True)
    with tempfile.TemporaryDirectory(prefix="vesk_side_by_side_") as tmp:
        work = args.keep.resolve() if args.keep else Path(tmp)
        example = work / "example"
        pr.make_example(source, example)
        screen_scenario(build, example, work, failures)

        alone = {}
        diverted = 0
        for k, pair in enumerate(pairs(args.repeat, args.seed)):
            # Each run of a pair names its EPS files with its own letter.
            plans = tuple(spec_of(program, option, "XY"[j]) for j, (program, option) in enumerate(pair))
            for j, plan in enumerate(plans):
                if plan not in alone:
                    alone[plan] = pr.run_alone(build, example, plan, work / f"alone{len(alone)}")
            said = expect_pair(build, example, work, plans, alone, failures, f"pair{k}")
            diverted += sum(1 for s in said if s)
            print(f"pair {k}: {pair[0][0]} {pair[0][1]} with {pair[1][0]} {pair[1][1]}: "
                  f"{'written beside: ' + ', '.join(n for s in said for n in s) if any(said) else 'own files'}")
        print(f"{args.repeat} pairs of concurrent runs, {diverted} printer files written beside another run's; "
              f"{len(failures)} failures")
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
