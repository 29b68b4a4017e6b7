#!/usr/bin/env python3
"""Fault injection through strace: every system call of a run fails in turn.

Each scenario runs once under strace to list its system calls. Then, for
each occurrence of each call that can fail, it runs again with that one
occurrence failing with a fitting errno; after a first failure, a second
fault follows on the path the program then took (its next write, or the
clean-up's unlink). Calls that the commands retry after EINTR are
interrupted once and must still succeed, and SIGKILL arrives at each call
after the output was opened.

What must hold:
  - status 0: the whole new output is in place and equals the clean run's;
  - status 1: one line on standard output, starting "Error:", that names
    what failed (the map, the picture, the output or memory); every file is
    as it was and no temporary file is left. A failure to print the report
    itself leaves no line to read. A failure to sync (or close) the folder
    comes after the new map took its place: exactly ZRDPATCH's line that
    says so, and the new map in place;
  - killed: the output path holds the old file whole or the new one whole
    (a hidden temporary file may be left);
  - never a crash, a hang or another status.
Faults inside the C library's start-up, before the program opens its first
file, may end a static program in other ways: they are counted apart, and
only checked to change no file unless the run went on to succeed.

Usage: fault_injection.py ZRDCONV ZRDPATCH ZRDGEN ZRDEXPORT MAP_A MAP_B
Exits 77 (skipped) when strace cannot trace here, unless CI is set.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
TIMEOUT = 20

# The calls that can fail, with the errno each fails with. brk cannot
# return an errno: it fails by returning no new break.
FAULTS = {
    "openat": "error=EACCES",
    "read": "error=EIO",
    "write": "error=ENOSPC",
    "newfstatat": "error=EIO",
    "fstat": "error=EIO",
    "faccessat2": "error=EIO",
    "fsync": "error=EIO",
    "close": "error=EIO",
    "rename": "error=EIO",
    "unlink": "error=EIO",
    "fchmod": "error=EPERM",
    "fchown": "error=EPERM",
    "brk": "retval=0",
    "mmap": "error=ENOMEM",
}
# EACCES on creating the temporary file would take the in-place way that a
# read-only folder takes on purpose (the README says what it risks), so a
# file that cannot be created fails as on a full disk.
def fault_of(name, arguments):
    if name == "openat" and "O_CREAT" in arguments:
        return "error=ENOSPC"
    return FAULTS[name]


# What the commands retry when interrupted.
RETRIED = ("openat", "write")

LINE = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(.*)$")
TEMP = re.compile(r"^\..*\.zrdconv-[A-Za-z0-9]{6}$")


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def png_of(gray_rows):
    """An 8-bit gray PNG, written here: signature, IHDR, IDAT, IEND."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    height = len(gray_rows)
    width = len(gray_rows[0])
    raw = b"".join(b"\0" + bytes(row) for row in gray_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Scenario:
    def __init__(self, name, program, args, files, reads, output, messages):
        self.name = name
        self.program = program
        self.args = args          # names inside the work folder, or a switch
        self.files = files        # name -> bytes, laid out before every run
        self.reads = reads        # name -> "map" or "picture"
        self.output = output      # the name written
        self.messages = messages  # what -> the error line


def snapshot(folder):
    state = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as file:
            state[name] = file.read()
    return state


def lay_out(scenario):
    folder = tempfile.mkdtemp(prefix="faults-")
    for name, data in scenario.files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    return folder


def run(scenario, strace_options, trace=None):
    """Runs the scenario in a fresh folder under strace; returns (status,
    stdout, files before, files after, trace lines)."""
    folder = lay_out(scenario)
    before = snapshot(folder)
    trace_file = os.path.join(tempfile.gettempdir(), "zrdconv-trace-%d" % os.getpid())
    command = ["strace", "-f", "-qq", "-y", "-o", trace_file if trace else "/dev/null"]
    command += strace_options + [scenario.program] + scenario.args
    try:
        result = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        shutil.rmtree(folder)
        fail("%s %s: hangs" % (scenario.name, " ".join(strace_options)))
    lines = []
    if trace:
        with open(trace_file, encoding="utf-8", errors="replace") as file:
            lines = [line.rstrip("\n") for line in file]
        os.remove(trace_file)
    after = snapshot(folder)
    shutil.rmtree(folder)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr, before, after, lines


def calls_of(lines):
    """The traced calls as (name, arguments, result), in order."""
    calls = []
    for line in lines:
        match = LINE.match(line)
        if match:
            calls.append(match.groups())
    return calls


def what(scenario, calls, index):
    """What the call at `index` touches: map, picture, output, report,
    memory, or start-up (before the first file is opened)."""
    name, arguments, _ = calls[index]
    first_open = next(i for i, call in enumerate(calls) if call[0] == "openat")
    if index < first_open:
        return "start-up"
    if name in ("brk", "mmap"):
        return "memory"
    if name in ("fchmod", "fchown"):
        return "owner"
    if name == "openat" and "O_DIRECTORY" in arguments:
        return "folder"  # opened to sync it, which a file system may not allow
    if arguments.startswith("1<") or arguments.startswith("2<"):
        return "report"  # standard output
    # The output's turn starts when the program first looks at it.
    output_from = next((i for i, call in enumerate(calls)
                        if ('"%s"' % scenario.output in call[1] and "AT_SYMLINK_NOFOLLOW" in call[1])
                        or ".zrdconv-" in call[1]), len(calls))
    if index >= output_from:
        return "output"
    for file, kind in scenario.reads.items():
        if "/%s>" % file in arguments or '"%s"' % file in arguments:
            return kind
    return "other"


def occurrence(calls, index):
    """Which occurrence of its call (from 1) the call at `index` is."""
    return sum(1 for call in calls[:index + 1] if call[0] == calls[index][0])


FORGIVEN = ("memory", "report", "start-up", "owner", "folder")


def check_failure(scenario, label, status, out, before, after, clean_after, kinds):
    """The invariants of a run with faults on `kinds`, in order."""
    first = kinds[0]
    if status == 0:
        if after != clean_after or out != scenario.clean_out:
            fail("%s: status 0 but not the clean run's result (%r)" % (label, out))
        # Only short memory (malloc finds another way), the report's look
        # at its stream, the owner and mode of the new file and the opening
        # of its folder may fail without failing the run. Anything else is
        # a failure reported as success.
        if not all(kind in FORGIVEN for kind in kinds):
            fail("%s: status 0 after the fault" % label)
        return "recovered"
    if status != 1:
        fail("%s: status %d, output %r" % (label, status, out))
    lines = out.splitlines()
    if first == "report" or (not lines and "report" in kinds[1:]):
        # The report could not be written: the work was done, and the
        # status says the report was lost.
        if out.strip() and not out.startswith(scenario.clean_out.rstrip("\n")):
            fail("%s: a lost report printed %r" % (label, out))
        if after not in (clean_after, before):
            fail("%s: files changed beyond the clean run's" % label)
        return "report lost"
    if len(lines) != 1 or not lines[0].startswith("Error:"):
        fail("%s: status 1 with %r" % (label, out))
    if "after the rename" in label:
        # The new file has taken the old one's place; only forcing its
        # folder to the disk failed, which the line must say.
        if "synced" not in scenario.messages:
            fail("%s: %r, but this command syncs nothing after the rename" % (label, lines[0]))
        if lines[0] != scenario.messages["synced"] or after != clean_after:
            fail("%s: %r with %s" % (label, lines[0], "the new file" if after == clean_after else "other files"))
        return "not synced"
    # The first fault names what failed, unless the run got past it; then
    # the second one does.
    expected = [scenario.messages[kind] for kind in kinds if kind in scenario.messages]
    if not any(lines[0].startswith(message) for message in expected):
        fail("%s: %r does not name the %s" % (label, lines[0], " or the ".join(kinds)))
    if after != before:
        changed = sorted(set(after) ^ set(before) | {n for n in after if after.get(n) != before.get(n)})
        fail("%s: files changed: %s" % (label, changed))
    return "refused"


def sweep(scenario, figures):
    status, out, _, before, clean_after, lines = run(scenario, ["-e", "trace=all"], trace=True)
    if status != 0:
        fail("%s: the clean run ends with %d: %r" % (scenario.name, status, out))
    scenario.clean_out = out
    calls = calls_of(lines)
    if not calls:
        fail("%s: strace traced nothing" % scenario.name)
    counts = {"cases": 0, "start-up": 0, "second": 0, "interrupted": 0, "killed": 0, "not synced": 0}
    output_open = next((i for i, call in enumerate(calls) if call[0] == "openat" and ".zrdconv-" in call[1]), None)
    renamed = next((i for i, call in enumerate(calls) if call[0].startswith("rename")), None)
    if output_open is None or renamed is None:
        fail("%s: the output is not written to a temporary file and renamed" % scenario.name)

    for index, (name, arguments, _) in enumerate(calls):
        if name not in FAULTS:
            continue
        nth = occurrence(calls, index)
        kind = what(scenario, calls, index)
        label = "%s: %s #%d (%s) fails" % (scenario.name, name, nth, kind)
        if kind == "output" and index > renamed:
            label += ", after the rename"
        inject = ["-e", "inject=%s:%s:when=%d" % (name, fault_of(name, arguments), nth)]
        status, out, err, before_run, after, traced = run(scenario, inject, trace=True)
        if kind == "start-up":
            recovered = status == 0 and after == clean_after and out == scenario.clean_out
            if not recovered and after != before_run:
                fail("%s: a fault in start-up changed files" % label)
            counts["start-up"] += 1
            continue
        if check_failure(scenario, label, status, out, before_run, after, clean_after, [kind]) == "not synced":
            counts["not synced"] += 1
        counts["cases"] += 1

        # A second fault on the path taken from there.
        faulted = calls_of(traced)
        at = next((i for i, line in enumerate(l for l in traced if LINE.match(l)) if "(INJECTED)" in line), None)
        if at is None:
            fail("%s: the fault was not injected" % label)
        for follow in ("write", "unlink"):
            later = next((i for i in range(at + 1, len(faulted)) if faulted[i][0] == follow), None)
            if later is None:
                continue
            second_nth = occurrence(faulted, later)
            second_kind = what(scenario, faulted, later)
            if follow == name:
                injects = ["-e", "inject=%s:%s:when=%d..%d+%d" % (name, fault_of(name, arguments), nth,
                                                                   second_nth, second_nth - nth)]
            else:
                injects = inject + ["-e", "inject=%s:%s:when=%d" % (follow, FAULTS[follow], second_nth)]
            second_label = "%s, then %s #%d" % (label, follow, second_nth)
            status, out, err, before_run, after, _ = run(scenario, injects)
            check_failure(scenario, second_label, status, out, before_run, after, clean_after,
                          [kind, second_kind])
            counts["second"] += 1

        # Interrupted once, a call that is retried still succeeds.
        if name in RETRIED and kind == "output":
            status, out, err, before_run, after, _ = run(
                scenario, ["-e", "inject=%s:error=EINTR:when=%d" % (name, nth)])
            if status != 0 or after != clean_after or out != scenario.clean_out:
                fail("%s: interrupted once, it ends with %d and %r" % (label, status, out))
            counts["interrupted"] += 1

    # Killed at every call from the output's opening on.
    old = before.get(scenario.output)
    new = clean_after[scenario.output]
    for index in range(output_open, len(calls)):
        name = calls[index][0]
        if name in ("exit_group", "exit"):
            continue
        nth = occurrence(calls, index)
        label = "%s: killed at %s #%d" % (scenario.name, name, nth)
        status, out, err, before_run, after, _ = run(scenario, ["-e", "inject=%s:signal=KILL:when=%d" % (name, nth)])
        if status != -9 and status != 0:
            fail("%s: status %d" % (label, status))
        if after.get(scenario.output) not in (old, new):
            fail("%s: the output is neither the old file nor the new one" % label)
        for file in before_run:
            if file != scenario.output and after.get(file) != before_run[file]:
                fail("%s: %s changed" % (label, file))
        for file in after:
            if file not in before_run and file != scenario.output and not TEMP.match(file):
                fail("%s: left %s" % (label, file))
        counts["killed"] += 1

    if "synced" in scenario.messages and counts["not synced"] == 0:
        fail("%s: no fault came after the rename, so the folder's sync went untested" % scenario.name)
    figures.append((scenario.name, counts))


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    zrdconv, zrdpatch, zrdgen, zrdexport, map_a, map_b = (os.path.abspath(argument) for argument in sys.argv[1:])
    probe = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL) if shutil.which("strace") else None
    if probe is None or probe.returncode != 0:
        if os.environ.get("CI"):
            fail("strace cannot trace here, and CI needs it")
        print("skipped: strace is missing or cannot trace here")
        return SKIPPED

    with open(map_a, "rb") as file:
        island = file.read()
    with open(map_b, "rb") as file:
        ramp = file.read()
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "ramp.bmp")
        subprocess.run([zrdconv, map_b, picture], stdout=subprocess.DEVNULL, check=True)
        with open(picture, "rb") as file:
            bitmap = file.read()
    png = png_of([[(column * 2 + row) % 256 for column in range(128)] for row in range(64)])
    # Read as a stream by "/f": 128 KiB, more than one window of it.
    wide = b"P5 512 256 255\n" + bytes((x + y) % 256 for y in range(256) for x in range(512))
    old_bitmap = b"an old bitmap" * 100
    old_map = island[:30000]

    conversion = {"map": "Error: Could not open .ZRD infile.", "output": "Error: Could not write .BMP outfile.",
                  "memory": "Error: Not enough memory."}
    patch = dict(conversion, output="Error: Could not write .ZRD outfile.",
                 picture="Error: Could not read picture:",
                 synced="Error: Wrote .ZRD outfile, but could not sync its folder.")
    export = dict(conversion, output="Error: Could not write outfile.")
    scenarios = [
        Scenario("ZRDCONV to a new path", zrdconv, ["island.zrd", "out.bmp"], {"island.zrd": island},
                 {"island.zrd": "map"}, "out.bmp", conversion),
        Scenario("ZRDCONV over an old file", zrdconv, ["island.zrd", "out.bmp", "/r"],
                 {"island.zrd": island, "out.bmp": old_bitmap}, {"island.zrd": "map"}, "out.bmp", conversion),
        Scenario("ZRDCONV onto its input", zrdconv, ["island.zrd", "island.zrd"], {"island.zrd": island},
                 {"island.zrd": "map"}, "island.zrd", conversion),
        Scenario("ZRDPATCH in place with a BMP", zrdpatch, ["island.zrd", "ramp.bmp", "island.zrd"],
                 {"island.zrd": island, "ramp.bmp": bitmap}, {"island.zrd": "map", "ramp.bmp": "picture"},
                 "island.zrd", patch),
        Scenario("ZRDPATCH over an old output with a PNG", zrdpatch, ["ramp.zrd", "edit.png", "out.zrd", "/r"],
                 {"ramp.zrd": ramp, "edit.png": png, "out.zrd": old_map},
                 {"ramp.zrd": "map", "edit.png": "picture"}, "out.zrd", patch),
        Scenario("ZRDPATCH /f with a picture read as a stream", zrdpatch, ["island.zrd", "wide.pgm", "out.zrd", "/f"],
                 {"island.zrd": island, "wide.pgm": wide, "out.zrd": old_map},
                 {"island.zrd": "map", "wide.pgm": "picture"}, "out.zrd", patch),
        Scenario("ZRDGEN over an old map", zrdgen, ["out.zrd", "/seed:5", "/mirror:x"], {"out.zrd": old_map}, {},
                 "out.zrd", {key: patch[key] for key in ("output", "memory", "synced")}),
        Scenario("ZRDEXPORT a picture over an old file", zrdexport, ["island.zrd", "out.png", "/scale:2"],
                 {"island.zrd": island, "out.png": old_bitmap}, {"island.zrd": "map"}, "out.png", export),
        Scenario("ZRDEXPORT a model to a new path", zrdexport, ["ramp.zrd", "out.glb", "/r"], {"ramp.zrd": ramp},
                 {"ramp.zrd": "map"}, "out.glb", export),
    ]
    figures = []
    for scenario in scenarios:
        sweep(scenario, figures)
    total = 0
    for name, counts in figures:
        cases = counts["cases"] + counts["second"] + counts["interrupted"] + counts["killed"]
        total += cases
        print("%-42s %3d faults (%d after the rename), %3d second faults, %2d interrupted, %2d kills; "
              "%2d in start-up (not counted)"
              % (name, counts["cases"], counts["not synced"], counts["second"], counts["interrupted"],
                 counts["killed"], counts["start-up"]))
    print("%d passed, 0 failed" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
