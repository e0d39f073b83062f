#!/usr/bin/python3
# The benchmark drawing written by python3-ezdxf: N labelled points on layer
# Scan and one M-vertex 3D polyline on layer Line, coordinates as random as
# the C++ peers' (their values do not change the work).
import random
import sys

import ezdxf

path, points, vertices = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(7)
doc = ezdxf.new("R12")
doc.layers.add("Scan", color=3)
doc.layers.add("Line", color=5)
msp = doc.modelspace()
coords = [(rng.uniform(-500, 500), rng.uniform(-500, 500), rng.uniform(-500, 500)) for _ in range(points)]
for i, p in enumerate(coords):
    msp.add_point(p, dxfattribs={"layer": "Scan", "color": 3})
for i, p in enumerate(coords):
    msp.add_text("P%d" % i, dxfattribs={"layer": "Scan", "insert": p, "height": 0.1})
line = [(rng.uniform(-500, 500), rng.uniform(-500, 500), rng.uniform(-500, 500)) for _ in range(vertices)]
msp.add_polyline3d(line, dxfattribs={"layer": "Line", "color": 5})
doc.saveas(path)
