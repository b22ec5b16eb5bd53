#!/usr/bin/env python3
"""Writes a generated presentation for the benchmark.

    make-deck.py OUT_DIR --slides N [--shapes 25] [--pictures P] [--distinct D] [--size WxH]
                 [--buttons B] [--tool build/bench/vaz_bench] [--no-image-elements]

OUT_DIR gets deck.vaz and, with pictures, the picture files. Every slide
holds --shapes shape elements on a 1024 x 768 board: rectangles and ellipses
with solid, linear and round gradient fills and outlines, every seventh
dashed and every fifth rotated. --pictures P adds P picture elements spread
over the slides; they show D distinct photo-like pictures (default P / 2, so
that pictures repeat across slides), half of them PNG and half JPEG, each
WxH pixels (default 800x600), written by the helper vaz_bench. A picture is
shown by an image element naming the file, and a PNG picture also as the
snapshot of a polygon element (in vaz_img_vaz, as the authoring tool leaves
it). --buttons B adds B buttons with captions to every slide (a handful of
words at two font sizes, so captions repeat their font).

Everything is drawn from a fixed seed, so one size always gives the same deck.
"""

import argparse
import os
import random
import subprocess

W, H = 1024, 768


def pct(v, total):
    return f"{v * 100 / total:.4f}"


def write_picture(tool, path, w, h, seed):
    """A photo-like picture (PNG or JPEG by the name) through the benchmark's helper."""
    subprocess.run([tool, "picture", str(w), str(h), str(seed), path], check=True)


def prop(out, k, v):
    out.append(f'        <Property name="{k}">{v}</Property>')


def shape(out, rnd, name):
    w, h = rnd.randint(30, 200), rnd.randint(30, 160)
    x, y = rnd.randint(0, W - w), rnd.randint(0, H - h)
    out.append('      <dedaElement elementType="AdvancedGraphic">')
    prop(out, "name", name)
    prop(out, "Geometry", rnd.choice(["Rectangle", "Ellipse"]))
    for k, v in (("x", pct(x, W)), ("y", pct(y, H)), ("width", pct(w, W)), ("height", pct(h, H))):
        prop(out, k, v)
    for c in ("red", "green", "blue"):
        prop(out, "background_" + c, rnd.randrange(256))
    mode = rnd.choice(["Color", "Color", "Gradient", "RoundGradient"])
    prop(out, "FillMode", mode)
    if mode != "Color":
        for c in ("red", "green", "blue"):
            prop(out, "grad_" + c, rnd.randrange(256))
    for c in ("red", "green", "blue"):
        prop(out, c, rnd.randrange(256))
    prop(out, "Width", rnd.randint(0, 5))
    if rnd.randrange(7) == 0:
        prop(out, "Dashes", rnd.randint(3, 9))
    if rnd.randrange(5) == 0:
        prop(out, "rotation", rnd.randint(1, 359))
    out.append("      </dedaElement>")


def image(out, name, source):
    out.append('      <dedaElement elementType="Image">')
    prop(out, "name", name)
    for k, v in (("x", "10"), ("y", "10"), ("width", "50"), ("height", "50")):
        prop(out, k, v)
    prop(out, "imgSource", source)
    out.append("      </dedaElement>")


CAPTIONS = ["Weiter", "Zur\u00fcck", "Men\u00fc", "Start", "Hilfe", "Ende", "Seite {n}", "Kapitel {n}"]


def button(out, rnd, name, slide):
    w, h = 150, 40
    x, y = rnd.randint(0, W - w), rnd.randint(0, H - h)
    out.append('      <dedaElement elementType="Button">')
    prop(out, "name", name)
    for k, v in (("x", pct(x, W)), ("y", pct(y, H)), ("width", pct(w, W)), ("height", pct(h, H))):
        prop(out, k, v)
    prop(out, "text", rnd.choice(CAPTIONS).format(n=slide))
    prop(out, "fontSize", rnd.choice([12, 16]))
    for c in ("red", "green", "blue"):
        prop(out, "background_" + c, rnd.randrange(256))
    out.append("      </dedaElement>")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--slides", type=int, required=True)
    ap.add_argument("--shapes", type=int, default=25)
    ap.add_argument("--pictures", type=int, default=0)
    ap.add_argument("--distinct", type=int, default=0)
    ap.add_argument("--buttons", type=int, default=0, help="buttons with captions on every slide")
    ap.add_argument("--size", default="800x600")
    ap.add_argument("--tool", default="build/bench/vaz_bench", help="the benchmark helper vaz_bench")
    ap.add_argument("--no-image-elements", action="store_true",
                    help="pictures only as polygon snapshots (PNG), no image elements")
    a = ap.parse_args()
    pw, ph = (int(v) for v in a.size.split("x"))
    os.makedirs(a.out, exist_ok=True)
    distinct = a.distinct or max(1, (a.pictures + 1) // 2)
    rnd = random.Random(1234)
    # Buttons draw from their own sequence: decks without them stay as they were.
    brnd = random.Random(4321)

    files = []
    if a.pictures:
        os.makedirs(os.path.join(a.out, "pictures"), exist_ok=True)
        for k in range(min(distinct, a.pictures)):
            name = f"pictures/p{k}." + ("png" if k % 2 == 0 else "jpg")
            path = os.path.join(a.out, name)
            if not os.path.exists(path):
                write_picture(a.tool, path, pw, ph, k)
            files.append(name)

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f"<!-- Benchmark deck: {a.slides} slides x {a.shapes} shapes, {a.pictures} pictures"
           + (f", {a.buttons} buttons a slide" if a.buttons else "") + ". -->",
           "<dedaCourse>"]
    for k, v in (("boardWidth", W), ("boardHeight", H), ("frameRate", 12),
                 ("boardRed", 255), ("boardGreen", 255), ("boardBlue", 255)):
        out.append(f'  <Settings key="{k}" value="{v}"/>')
    out += ["  <TimeLine/>", '  <Layer name="Deck" level="0" visible="YES">']
    snapshots = os.path.join(a.out, "vaz_img_vaz")
    for s in range(a.slides):
        slide = f"S{s + 1}"
        out += ['    <Slide duration="1">', f"      <SlideName>{slide}</SlideName>"]
        for e in range(a.shapes):
            shape(out, rnd, f"E{e + 1}")
        for b in range(a.buttons):
            button(out, brnd, f"B{b + 1}", s + 1)
        # Pictures go round the slides; picture k of the deck shows file k % distinct.
        for p in range(s, a.pictures, a.slides):
            name = files[p % len(files)]
            el = f"P{p + 1}"
            if not a.no_image_elements:
                image(out, el, name)
            if name.endswith(".png"):
                # The same picture as a polygon's snapshot: the converter's
                # picture path for elements it cannot draw itself.
                os.makedirs(snapshots, exist_ok=True)
                snap = os.path.join(snapshots, f"{slide}_ses_{el}s.png")
                if not os.path.exists(snap):
                    os.link(os.path.join(a.out, name), snap)
                out.append('      <dedaElement elementType="AdvancedGraphic">')
                prop(out, "name", el + "s")
                prop(out, "Geometry", "Polygon")
                for k, v in (("x", "40"), ("y", "40"), ("width", "50"), ("height", "50")):
                    prop(out, k, v)
                out.append("      </dedaElement>")
        out.append("    </Slide>")
    out += ["  </Layer>", "</dedaCourse>", ""]
    with open(os.path.join(a.out, "deck.vaz"), "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
