#!/usr/bin/python3
# Opens a drawing with ezdxf's strict reader and prints what it found, one
# sorted line each: "table LAYER COLOUR" per layer-table entry, "LAYER KIND COUNT"
# per layer and entity kind (with the VERTEX count of the 3D polylines), and
# "text LAYER LABEL X Y Z" per TEXT entity.
import collections
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
out = []
for layer in doc.layers:
    # ezdxf adds the layers every drawing of its own has; they are not read.
    if layer.dxf.name in ("0", "Defpoints"):
        continue
    out.append("table %s %d" % (layer.dxf.name, layer.dxf.color))
counts = collections.Counter()
for e in doc.modelspace():
    kind = e.dxftype()
    counts[(e.dxf.layer, kind)] += 1
    if kind == "POLYLINE":
        if not e.is_3d_polyline:
            sys.exit("a POLYLINE that is not a 3D polyline")
        counts[(e.dxf.layer, "VERTEX")] += len(e.vertices)
    elif kind == "TEXT":
        x, y, z = e.dxf.insert
        out.append("text %s %s %g %g %g" % (e.dxf.layer, e.dxf.text, x, y, z))
for (layer, kind), n in counts.items():
    out.append("%s %s %d" % (layer, kind, n))
print("\n".join(sorted(out)))
