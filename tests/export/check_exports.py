#!/usr/bin/python3
"""ZRDEXPORT's files, checked by others' tools: every STL by admesh (one
part, nothing to fix, a positive volume), every GLB by the Khronos glTF
validator (no errors, no warnings), every PNG by Pillow (8-bit RGB, each
cell a uniform square of its colour at scale 1, which the library's tests
hold to the terrain view).

Usage: check_exports.py ZRDEXPORT ZRDGEN EXAMPLES WEB

Exits 77 (skipped) when admesh, node or the validator (npm ci in WEB) is
missing, but under CI, where that is a failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

zrdexport, zrdgen, examples, web = sys.argv[1:5]


def missing(what):
    print(f"check_exports: {what} is missing", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else 77)


if shutil.which("admesh") is None:
    missing("admesh (Debian's package admesh)")
node = shutil.which("node")
if node is None:
    missing("node")
if not os.path.isdir(os.path.join(web, "node_modules", "gltf-validator")):
    missing("gltf-validator (npm ci in web/)")

failures = []
work = tempfile.mkdtemp()


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        failures.append(f"{' '.join(args)}: status {result.returncode}: {result.stdout}{result.stderr}")
    return result.stdout


# Maps: a flat plate at height 0 with no sea, all sea, and the examples.
maps = {}
for name, switches in (("plate", ["/flat:0", "/sea:0"]), ("sea", ["/flat:3", "/sea:12"])):
    maps[name] = os.path.join(work, name + ".zrd")
    run([zrdgen, maps[name]] + switches)
for name in ("island", "highlands", "duel", "ramp"):
    maps[name] = os.path.join(examples, name + ".zrd")

models = [[], ["/r"], ["/scale:16", "/lift:100"], ["/r", "/scale:3", "/lift:1"]]
glbs = []
for name, path in maps.items():
    for number, switches in enumerate(models):
        stl = os.path.join(work, f"{name}-{number}.stl")
        run([zrdexport, path, stl] + switches)
        report = run(["admesh", stl])
        facts = {
            key: value
            for key, value in re.findall(r"^([A-Z][A-Za-z0-9 ]+?)\s*:\s*(\S+)", report, re.M)
        }
        volume = float(re.search(r"Volume\s*:\s*(\S+)", report).group(1))
        wrong = [key for key in ("Facets with 1 disconnected edge", "Facets with 2 disconnected edges",
                                 "Facets with 3 disconnected edges", "Total disconnected facets",
                                 "Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                                 "Facets reversed", "Backwards edges", "Normals fixed")
                 if facts.get(key) != "0"]
        if facts.get("Number of parts") != "1" or wrong or not volume > 0:
            failures.append(f"admesh {name} {switches}: parts {facts.get('Number of parts')}, "
                            f"volume {volume}, not 0: {wrong}")
        glb = os.path.join(work, f"{name}-{number}.glb")
        run([zrdexport, path, glb] + switches)
        glbs.append(glb)

validation = subprocess.run([node, os.path.join(web, "tools", "validate-gltf.mjs")] + glbs,
                            capture_output=True, text=True)
print(validation.stdout, end="")
if validation.returncode != 0:
    failures.append("the glTF validator found errors or warnings:\n" + validation.stdout + validation.stderr)

for name, path in maps.items():
    for reduce in ([], ["/r"]):
        cells = os.path.join(work, f"{name}-cells.png")
        run([zrdexport, path, cells, "/scale:1"] + reduce)
        cell = Image.open(cells)
        for scale in (2, 8, 16):
            picture_path = os.path.join(work, f"{name}-{scale}.png")
            run([zrdexport, path, picture_path, f"/scale:{scale}"] + reduce)
            picture = Image.open(picture_path)
            if picture.mode != "RGB" or picture.size != (128 * scale, 64 * scale):
                failures.append(f"{name} /scale:{scale}: {picture.mode} {picture.size}")
                continue
            if picture.tobytes() != cell.resize(picture.size, Image.NEAREST).tobytes():
                failures.append(f"{name} /scale:{scale} {reduce}: not each cell a square of its colour")

shutil.rmtree(work)
print(f"checked {len(maps) * len(models)} STL (admesh), {len(glbs)} GLB (glTF validator), "
      f"{len(maps) * 2 * 4} PNG (Pillow)")
for failure in failures:
    print("FAILED:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
