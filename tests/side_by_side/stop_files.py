#!/usr/bin/python3
"""Hardcopy files after a run stop: every stop finishes them as the normal end does.

Each case runs rhoview or patview on the benzene example, keeps one plot or
more as hardcopy and then stops the run: QUIT at the map question, the end of
input, a damaged map file, a missing profile file. Afterwards a PostScript
printer file ends with "%%Trailer", "%%Pages: n" and "%%EOF" and Ghostscript
renders its n pages; an EPS file is complete or absent; an HP-GL file ends
with its page eject; nothing else (no temporary, no recording) is left.

Usage: stop_files.py BUILD_DIR SOURCE_DIR
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import program_runs as pr  # noqa: E402

MAP_PLOT = "FOBS\nD 1.0\nP\n"


def truncate_map(directory):
    path = directory / "BENZENE.DEL"
    path.write_bytes(path.read_bytes()[:5000])


def remove_profile(directory):
    (directory / "BENZENE.P02").unlink()


# Label, program, typed answers, damage done to the example, the stop's last
# console line, and the hardcopy files with their page counts.
CASES = [
    ("rhoview QUIT at the map question of F", "rhoview", "Z\nB\n" + MAP_PLOT + "F\nQUIT\n", None,
     "STOP Run terminated in OPNFMP statement executed", {"BENZENE.PS": 1}),
    ("rhoview end of input", "rhoview", "Z\nD\n" + MAP_PLOT + "F DELF\nP\n", None,
     " **** Input/output error number  -1 on unit  5", {"BENZENE.PS": 2}),
    ("rhoview damaged map file", "rhoview", "Z\nB\n" + MAP_PLOT + "F DELF\n", truncate_map,
     "STOP REDFMP statement executed", {"BENZENE.PS": 1}),
    ("rhoview HP-GL, QUIT", "rhoview", "Z\nA\n" + MAP_PLOT + "F\nQUIT\n", None,
     "STOP Run terminated in OPNFMP statement executed", {"BENZENE.HGL": 1}),
    ("rhoview EPS, end of input", "rhoview", "Z\nC\n" + MAP_PLOT + "Observed\nFIRST\n", None,
     " **** Input/output error number  -1 on unit  5", {"FIRST.EPS": 1}),
    ("rhoview EPS, end of input at the file name", "rhoview",
     "Z\nE\n" + MAP_PLOT + "Observed\nFIRST\nF DELF\nP\nDifference\n", None,
     " **** Input/output error number  -1 on unit  5", {"FIRST.EPS": 1}),
    ("patview end of input", "patview", "Z\nB\nH 1\nP\n", None,
     " **** Input/output error number  -1 on unit  5", {"BENZENE.PS": 1}),
    ("patview missing profile file", "patview", "Z\nD\nH 1\nP\n\nN\nH 2\n", remove_profile,
     " **** Input/output error number   2 on unit 12", {"BENZENE.PS": 1}),
]


def postscript_pages(path, eps):
    """Pages Ghostscript renders, or an error text."""
    command = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox"]
    if eps:
        command.append("-dEPSCrop")
    done = subprocess.run(command + [str(path)], capture_output=True, text=True)
    out = done.stdout + done.stderr
    if done.returncode != 0 or "Error" in out:
        return out
    return out.count("%%BoundingBox:")


def check_file(label, path, pages, failures):
    lines = path.read_bytes().decode("latin-1").splitlines()
    if path.suffix == ".PS":
        if lines[-3:] != ["%%Trailer", f"%%Pages: {pages}", "%%EOF"]:
            failures.append(f"{label}: {path.name} ends {lines[-3:]}")
        if "%%Orientation: Landscape" not in lines[:4]:
            failures.append(f"{label}: {path.name} has no orientation in its header")
    elif path.suffix == ".EPS":
        if lines[-2:] != ["showpage", "%%Trailer"]:
            failures.append(f"{label}: {path.name} ends {lines[-2:]}")
    else:
        if lines[-1:] != ["\x1b%0A\x1bE"] or lines.count(" IN;PS10364,7961") != pages:
            failures.append(f"{label}: {path.name} is not {pages} whole HP-GL pages")
        return
    rendered = postscript_pages(path, path.suffix == ".EPS")
    if rendered != pages:
        failures.append(f"{label}: Ghostscript on {path.name}: {rendered}")


def main():
    build, source = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    failures = []
    with tempfile.TemporaryDirectory(prefix="vesk_stop_files_") as tmp:
        work = Path(tmp)
        example = work / "example"
        pr.make_example(source, example)
        for k, (label, program, typed, damage, last_line, files) in enumerate(CASES):
            directory = pr.fresh_directory(example, work / f"case{k}")
            if damage:
                damage(directory)
            run = pr.Run(build, (program, typed, ""), directory, f"case{k}.console")
            run.give_rest()
            status = run.finish()
            console = run.text()
            # The stop's line on standard error may follow a prompt on the same line.
            if not console.rstrip("\n").endswith(last_line):
                failures.append(f"{label}: the run did not stop as expected:\n{console[-1500:]}")
            left = pr.new_files(directory)
            if sorted(left) != sorted(files):
                failures.append(f"{label}: files left {sorted(left)}, expected {sorted(files)}")
            for name, pages in files.items():
                if name in left:
                    check_file(label, directory / name, pages, failures)
            print(f"{label}: exit status {status}; {', '.join(f'{n} {p} page(s)' for n, p in files.items())}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"{len(CASES)} stops: every hardcopy file finished")


if __name__ == "__main__":
    main()
