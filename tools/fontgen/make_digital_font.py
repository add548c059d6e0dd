#!/usr/bin/python3
"""Makes the suite's digital font "digitalCD" from a seven-segment TrueType font.

    make_digital_font.py SOURCE.ttf OUT.FON

The displays draw it in a cell 12 pixels wide and 18 high, so every glyph is
narrowed to two thirds of the em and given one advance width: the font is
fixed pitch, and the blank, the colon and the full stop take a whole cell,
centred, so that texts like "%02u:%02u" line up digit under digit. Hinting
is dropped (it was made for the original widths). The result is a TrueType
file; Qt loads it whatever the file's extension.
"""
import sys

from fontTools.ttLib import TTFont

FAMILY = "digitalCD"
CELL = 2 / 3  # advance width as a fraction of the em


def narrow(font, factor):
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * factor)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((factor, 1))
            glyph.coordinates.toInt()
        if hasattr(glyph, "program"):
            glyph.program.fromBytecode(b"")
    for name in font.getGlyphOrder():
        glyf[name].recalcBounds(glyf)


def one_advance(font, advance, digit_width):
    """Every glyph gets the same advance; glyphs narrower than a digit cell
    in the source (blank, colon, full stop) are centred in it."""
    glyf, hmtx = font["glyf"], font["hmtx"]
    for name in font.getGlyphOrder():
        source_advance, _ = hmtx[name]
        glyph = glyf[name]
        if glyph.numberOfContours != 0 and source_advance != digit_width:
            shift = (advance - (glyph.xMax - glyph.xMin)) // 2 - glyph.xMin
            if glyph.isComposite():
                for component in glyph.components:
                    component.x += shift
            else:
                glyph.coordinates.translate((shift, 0))
            glyph.recalcBounds(glyf)
        lsb = glyph.xMin if glyph.numberOfContours != 0 else 0
        hmtx[name] = (advance, lsb)


def mark_fixed_pitch(font, advance):
    font["post"].isFixedPitch = 1
    font["hhea"].advanceWidthMax = advance
    os2 = font["OS/2"]
    os2.xAvgCharWidth = advance
    os2.panose.bProportion = 9  # monospaced
    os2.usWeightClass = 400
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b1000000  # regular
    font["head"].macStyle = 0


def rename(font, copyright_notice):
    names = font["name"]
    version = names.getDebugName(5) or "Version 1.0"
    keep = {0: copyright_notice, 1: FAMILY, 2: "Regular", 3: f"Sorvane: {FAMILY} Regular: {version}",
            4: FAMILY, 5: f"{version}; Sorvane", 6: FAMILY, 13: names.getDebugName(13),
            14: names.getDebugName(14), 19: "12:34"}
    names.names = []
    for name_id, text in keep.items():
        if text:
            names.setName(text, name_id, 3, 1, 0x409)
            names.setName(text, name_id, 1, 0, 0)


def main(source, target):
    font = TTFont(source)
    units = font["head"].unitsPerEm
    digit_width = font["hmtx"][font.getBestCmap()[ord("0")]][0]
    advance = round(units * CELL)
    notice = font["name"].getDebugName(13).split("\n\n")[0].replace("\n", " ")
    narrow(font, advance / digit_width)
    one_advance(font, advance, digit_width)
    mark_fixed_pitch(font, advance)
    # Installable embedding, as the Open Font License allows: the source's
    # "editable" flag would only keep documents from carrying the font.
    font["OS/2"].fsType = 0
    rename(font, notice + " Modified for Sorvane.")
    for table in ("FFTM", "cvt ", "fpgm", "prep", "hdmx", "LTSH", "VDMX"):
        if table in font:
            del font[table]
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_digital_font.py SOURCE.ttf OUT.FON")
    main(sys.argv[1], sys.argv[2])
