#!/usr/bin/python3
"""Draws a GLB that ZRDEXPORT wrote as a picture, for the README: the
model seen from the south-east and above, each triangle lit by its slope
(flat shading from the north-west) in its corners' mean colour, the sea
blended over what lies under it; back to front, as a painter would, and
only the triangles that face the viewer.

Usage: tools/render-model.py MODEL.glb PICTURE.png [WIDTH]
"""
import json
import math
import struct
import sys

from PIL import Image, ImageDraw

source, target = sys.argv[1:3]
width = int(sys.argv[3]) if len(sys.argv) > 3 else 800
data = open(source, "rb").read()
json_length = struct.unpack_from("<I", data, 12)[0]
gltf = json.loads(data[20:20 + json_length])
binary = data[20 + json_length + 8:]


def accessor(index):
    a = gltf["accessors"][index]
    view = gltf["bufferViews"][a["bufferView"]]
    size = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[a["type"]]
    kind = {5126: "f", 5123: "H"}[a["componentType"]]
    values = struct.unpack_from(f"<{a['count'] * size}{kind}", binary, view["byteOffset"])
    return [values[i:i + size] for i in range(0, len(values), size)] if size > 1 else list(values)


def to_srgb(linear):
    c = linear / 65535
    c = c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return round(255 * min(max(c, 0), 1))


turn, tilt = math.radians(-35), math.radians(40)


def project(p):
    x, y, z = p
    x, z = x * math.cos(turn) - z * math.sin(turn), x * math.sin(turn) + z * math.cos(turn)
    y, z = y * math.cos(tilt) - z * math.sin(tilt), y * math.sin(tilt) + z * math.cos(tilt)
    return x, -y, z  # screen x, screen y (down), depth (larger is nearer)


shapes = []  # (depth, corners on screen, fill)
light = (-0.45, 0.8, -0.4)
norm = math.sqrt(sum(c * c for c in light))
light = tuple(c / norm for c in light)
land = gltf["meshes"][0]["primitives"][0]
positions = accessor(land["attributes"]["POSITION"])
colours = accessor(land["attributes"]["COLOR_0"])
indices = accessor(land["indices"])
for i in range(0, len(indices), 3):
    a, b, c = (positions[k] for k in indices[i:i + 3])
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n)) or 1
    shade = 0.45 + 0.55 * max(0.0, sum(n[k] * light[k] for k in range(3)) / length)
    colour = tuple(round(to_srgb(sum(colours[k][channel] for k in indices[i:i + 3]) / 3) * shade)
                   for channel in range(3))
    corners = [project(p) for p in (a, b, c)]
    (ax, ay, _), (bx, by, _), (cx, cy, _) = corners
    if (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) >= 0:
        continue  # it faces away: the base, the far walls
    shapes.append((sum(p[2] for p in corners) / 3, [p[:2] for p in corners], colour + (255,)))
if len(gltf["meshes"]) > 1:
    sea = gltf["meshes"][1]["primitives"][0]
    factor = gltf["materials"][1]["pbrMetallicRoughness"]["baseColorFactor"]
    fill = tuple(to_srgb(f * 65535) for f in factor[:3]) + (round(factor[3] * 255),)
    low, high = accessor(sea["attributes"]["POSITION"])[0], accessor(sea["attributes"]["POSITION"])[2]
    steps = 48  # the plane in pieces, each drawn in its place among the land's
    for i in range(steps):
        for j in range(steps):
            x0 = low[0] + (high[0] - low[0]) * i / steps
            x1 = low[0] + (high[0] - low[0]) * (i + 1) / steps
            z0 = low[2] + (high[2] - low[2]) * j / steps
            z1 = low[2] + (high[2] - low[2]) * (j + 1) / steps
            corners = [project((x, low[1], z)) for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1))]
            shapes.append((sum(p[2] for p in corners) / 4 + 1e-6, [p[:2] for p in corners], fill))

xs = [x for _, corners, _ in shapes for x, _ in corners]
ys = [y for _, corners, _ in shapes for _, y in corners]
scale = (width - 20) / (max(xs) - min(xs))
height = round((max(ys) - min(ys)) * scale) + 20
picture = Image.new("RGB", (width, height), (255, 255, 255))
draw = ImageDraw.Draw(picture, "RGBA")
for _, corners, fill in sorted(shapes, key=lambda shape: shape[0]):
    draw.polygon([((x - min(xs)) * scale + 10, (y - min(ys)) * scale + 10) for x, y in corners], fill=fill)
picture.save(target, optimize=True)
