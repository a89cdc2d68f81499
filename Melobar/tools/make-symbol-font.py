#!/usr/bin/python3
"""Writes Melobar/resources/MelobarSymbols.ttf, the panel's button glyphs in one family and
weight: play (U+25B6, with U+FE0E as an empty mark), the half of the pause sign (U+1F062,
drawn twice side by side), previous (U+23EE), next (U+23ED) and quit (U+2715). Debian's
default fonts draw U+1F062 as a domino tile and U+25B6 at half its size; these glyphs share
one height (700 units) and one stroke, so the button keeps its size on every toggle.

    /usr/bin/python3 Melobar/tools/make-symbol-font.py [OUTPUT]   (needs python3-fonttools)
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    HERE, "..", "resources", "MelobarSymbols.ttf")
FAMILY = "Melobar Symbols"
TOP = 700  # every sign stands on the baseline and is this tall
BAR = 220  # the width of a pause bar; the other strokes match its weight


def polygons(*shapes):
    """A glyph from closed polygons, each given clockwise (TrueType's outer direction)."""
    pen = TTGlyphPen(None)
    for points in shapes:
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def bar(x0, x1):
    return [(x0, 0), (x0, TOP), (x1, TOP), (x1, 0)]


def right_triangle(x0, x1):
    return [(x0, 0), (x0, TOP), (x1, TOP // 2)]


def left_triangle(x0, x1):
    return [(x1, 0), (x0, TOP // 2), (x1, TOP)]


def stroke(start, end, half):
    """A straight stroke between two points, `half` wide on each side, clockwise."""
    (x0, y0), (x1, y1) = start, end
    length = ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
    nx, ny = -(y1 - y0) / length * half, (x1 - x0) / length * half
    corners = [(x0 - nx, y0 - ny), (x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny)]
    points = [(round(x), round(y)) for x, y in corners]
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))
    return points if area < 0 else list(reversed(points))


GLYPHS = {
    # name: (code point, advance, outline)
    "play": (0x25B6, 850, polygons(right_triangle(120, 730))),
    "textPresentation": (0xFE0E, 0, polygons()),
    # Two of these side by side make the pause sign, as wide and tall as the play sign.
    "pauseBar": (0x1F062, 425, polygons(bar(100, 100 + BAR))),
    "previous": (0x23EE, 900, polygons(bar(90, 200), left_triangle(200, 530),
                                       left_triangle(500, 830))),
    "next": (0x23ED, 900, polygons(right_triangle(70, 400), right_triangle(370, 700),
                                   bar(700, 810))),
    "quit": (0x2715, 800, polygons(stroke((130, 50), (670, 650), 60),
                                   stroke((130, 650), (670, 50), 60))),
}


def main():
    builder = FontBuilder(1000, isTTF=True)
    order = [".notdef"] + list(GLYPHS)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({code: name for name, (code, _, _) in GLYPHS.items()})
    glyphs = {".notdef": polygons()}
    glyphs.update({name: outline for name, (_, _, outline) in GLYPHS.items()})
    builder.setupGlyf(glyphs)
    metrics = {".notdef": (500, 0)}
    for name, (_, advance, _) in GLYPHS.items():
        glyph = glyphs[name]
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                            "uniqueFontIdentifier": FAMILY + " Regular",
                            "fullName": FAMILY, "psName": "MelobarSymbols-Regular",
                            "version": "Version 1.000"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0,
                     usWinAscent=800, usWinDescent=200, achVendID="MLBR")
    builder.setupPost()
    builder.font["head"].created = builder.font["head"].modified = 0  # reproducible bytes
    builder.save(OUTPUT)


if __name__ == "__main__":
    main()
