"""Runs of rhoview and patview as real processes on the benzene example, for
the side-by-side and run-stop checks.

A run is a program, the answers it is given before its hardcopy option is
settled (stage 1) and the rest (stage 2). Two runs in one directory are made
concurrent by giving both their first stage, waiting until both have passed
the hardcopy option, and only then giving both the rest.
"""
import shutil
import subprocess
import sys
import time
from pathlib import Path

# What each program shows once the option dialogue is over: the map viewer
# asks for its first map, the pattern plotter shows the experiment title.
AFTER_OPTIONS = {"rhoview": " Enter map type wanted (", "patview": " Experiment title:"}

# Files the example directory starts with.
EXAMPLE_FILES = {"BENZENE.EXP", "BENZENE.FOB", "BENZENE.FCL", "BENZENE.DEL", "BENZENE.P01", "BENZENE.P02"}


def make_example(source, directory):
    """The benzene example experiment, written once and copied per run."""
    done = subprocess.run(["/usr/bin/python3", str(source / "tools/make_example.py"), str(directory)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"make_example.py failed:\n{done.stdout}\n{done.stderr}")


def fresh_directory(example, directory):
    directory.mkdir(parents=True)
    for name in EXAMPLE_FILES:
        shutil.copy(example / name, directory / name)
    return directory


def eps_answers(option, title, name):
    """The title and file name a plot file of one plot asks for."""
    return f"{title}\n{name}\n" if option in "CEGH" else ""


def rhoview_run(option, tag):
    """Two map plots (observed and difference map) with hardcopy `option`."""
    return ("rhoview", f"Z\n{option}\n",
            "FOBS\nD 1.0\nP\n" + eps_answers(option, "Benzene observed map", tag + "FOB") +
            "F DELF\nP\n" + eps_answers(option, "Benzene difference map", tag + "DEL") + "Q\n")


def patview_run(option, tag):
    """The powder pattern of histogram 1 with hardcopy `option`."""
    return ("patview", f"Z\n{option}\n",
            "H 1\nP\n" + eps_answers(option, "Benzene X-ray pattern", tag + "PAT") + "\nN\nX\n")


class Run:
    """One program running in a directory; its console (stdout and stderr) in a file."""

    def __init__(self, build, plan, directory, console_name):
        self.program, self.stage1, self.stage2 = plan
        self.directory = directory
        self.console = directory.parent / console_name
        self.out = open(self.console, "w")
        self.process = subprocess.Popen([str(build / self.program), "BENZENE"], cwd=directory,
                                        stdin=subprocess.PIPE, stdout=self.out, stderr=subprocess.STDOUT,
                                        text=True)
        self.process.stdin.write(self.stage1)
        self.process.stdin.flush()

    def text(self):
        return self.console.read_text(errors="replace")

    def wait_for(self, marker, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if marker in self.text():
                return True
            if self.process.poll() is not None:
                return marker in self.text()
            time.sleep(0.02)
        return False

    def past_options(self):
        return self.wait_for(AFTER_OPTIONS[self.program])

    def give_rest(self):
        try:
            self.process.stdin.write(self.stage2)
            self.process.stdin.close()
        except BrokenPipeError:
            pass

    def finish(self, seconds=120):
        try:
            rc = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            rc = self.process.wait()
        self.out.close()
        return rc


def new_files(directory):
    """Every file the runs left in the directory, hidden ones included: name -> bytes."""
    return {p.name: p.read_bytes() for p in directory.iterdir() if p.name not in EXAMPLE_FILES}


def run_alone(build, example, plan, directory):
    """The hardcopy files of a run made alone."""
    fresh_directory(example, directory)
    run = Run(build, plan, directory, directory.name + ".console")
    run.give_rest()
    rc = run.finish()
    return rc, new_files(directory), run.text()
