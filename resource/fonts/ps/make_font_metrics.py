#!/usr/bin/env python3
"""Builds the PostScript device's font metrics from the installed URW AFMs.

Usage: make_font_metrics.py AFM_DIR OUTPUT_DIR

Writes OUTPUT_DIR/font.map, one line per standard PostScript font: its
PostScript name, the base name of its metrics file and 1 when the font can be
re-encoded to ISO Latin-1 (0 for Symbol and ZapfDingbats), and one metrics
file BASE.afm per font. A metrics file is the URW file's header and character
metrics in the font's own encoding; for a font that can be re-encoded a
second StartCharMetrics ... EndCharMetrics section follows with the same
glyphs coded in ISO Latin-1 (every code whose glyph the font has). Kerning
data is left out: the device does not use it.
"""

import os
import sys

# The standard fonts: PostScript name, URW base name, encoding flag.
FONTS = [
    ("AvantGarde-Book", "URWGothic-Book", 1),
    ("AvantGarde-BookOblique", "URWGothic-BookOblique", 1),
    ("AvantGarde-Demi", "URWGothic-Demi", 1),
    ("AvantGarde-DemiOblique", "URWGothic-DemiOblique", 1),
    ("Bookman-Demi", "URWBookman-Demi", 1),
    ("Bookman-DemiItalic", "URWBookman-DemiItalic", 1),
    ("Bookman-Light", "URWBookman-Light", 1),
    ("Bookman-LightItalic", "URWBookman-LightItalic", 1),
    ("Courier", "NimbusMonoPS-Regular", 1),
    ("Courier-Bold", "NimbusMonoPS-Bold", 1),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic", 1),
    ("Courier-Oblique", "NimbusMonoPS-Italic", 1),
    ("Helvetica", "NimbusSans-Regular", 1),
    ("Helvetica-Bold", "NimbusSans-Bold", 1),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic", 1),
    ("Helvetica-Oblique", "NimbusSans-Italic", 1),
    ("Helvetica-Narrow", "NimbusSansNarrow-Regular", 1),
    ("Helvetica-Narrow-Bold", "NimbusSansNarrow-Bold", 1),
    ("Helvetica-Narrow-BoldOblique", "NimbusSansNarrow-BoldOblique", 1),
    ("Helvetica-Narrow-Oblique", "NimbusSansNarrow-Oblique", 1),
    ("NewCenturySchlbk-Bold", "C059-Bold", 1),
    ("NewCenturySchlbk-BoldItalic", "C059-BdIta", 1),
    ("NewCenturySchlbk-Italic", "C059-Italic", 1),
    ("NewCenturySchlbk-Roman", "C059-Roman", 1),
    ("Palatino-Bold", "P052-Bold", 1),
    ("Palatino-BoldItalic", "P052-BoldItalic", 1),
    ("Palatino-Italic", "P052-Italic", 1),
    ("Palatino-Roman", "P052-Roman", 1),
    ("Symbol", "StandardSymbolsPS", 0),
    ("Times-Bold", "NimbusRoman-Bold", 1),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic", 1),
    ("Times-Italic", "NimbusRoman-Italic", 1),
    ("Times-Roman", "NimbusRoman-Regular", 1),
    ("ZapfChancery-MediumItalic", "Z003-MediumItalic", 1),
    ("ZapfDingbats", "D050000L", 0),
]

# The ISO Latin-1 encoding of PostScript: codes 144 to 255 (160 to 255 as in
# ISO 8859-1, the accents below); 32 to 126 are ASCII with the quotes curled
# and 45 the minus sign (173 is the hyphen).
ISO_ACCENTS = {144: "dotlessi", 145: "grave", 146: "acute", 147: "circumflex", 148: "tilde", 149: "macron",
               150: "breve", 151: "dotaccent", 152: "dieresis", 154: "ring", 155: "cedilla",
               157: "hungarumlaut", 158: "ogonek", 159: "caron"}
ISO_UPPER = (
    "space exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine "
    "guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior threesuperior acute mu "
    "paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf "
    "threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute "
    "Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde "
    "Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute "
    "acircumflex atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute "
    "icircumflex idieresis eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute "
    "ucircumflex udieresis yacute thorn ydieresis").split()
ISO_ASCII = (
    "space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright asterisk plus "
    "comma minus period slash zero one two three four five six seven eight nine colon semicolon less equal "
    "greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore quoteleft a b c d e f g h i j k l m n o p q r s t u v w x y z "
    "braceleft bar braceright asciitilde").split()


def iso_latin1():
    names = {32 + i: n for i, n in enumerate(ISO_ASCII)}
    names.update(ISO_ACCENTS)
    names.update({160 + i: n for i, n in enumerate(ISO_UPPER)})
    assert len(ISO_ASCII) == 95 and len(ISO_UPPER) == 96
    return names


def fields(line):
    """The fields of a character metrics line: {'C': '32', 'WX': '278', ...}."""
    out = {}
    for part in line.split(";"):
        words = part.split()
        if words:
            out[words[0]] = " ".join(words[1:])
    return out


def convert(afm_path, encodable):
    lines = open(afm_path, encoding="latin-1").read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("StartCharMetrics"))
    end = next(i for i in range(start, len(lines)) if lines[i].startswith("EndCharMetrics"))
    out = lines[:end + 1]
    if encodable:
        glyphs = {}
        for line in lines[start + 1:end]:
            f = fields(line)
            if "N" in f and f["N"] not in glyphs:
                glyphs[f["N"]] = f
        iso = []
        for code, name in sorted(iso_latin1().items()):
            g = glyphs.get(name)
            if g is None:
                continue
            width = g.get("WX", "0")
            box = g.get("B", "0 0 0 0")
            iso.append("C %d ; WX %s ; N %s ; B %s ;" % (code, width, name, box))
        out.append("StartCharMetrics %d" % len(iso))
        out.extend(iso)
        out.append("EndCharMetrics")
    out.append("EndFontMetrics")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    afm_dir, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "font.map"), "w") as m:
        m.write("# PostScript name, metrics file, 1 when it can be re-encoded to ISO Latin-1\n")
        for name, base, flag in FONTS:
            m.write("%s %s %d\n" % (name, base, flag))
    for name, base, flag in FONTS:
        source = os.path.join(afm_dir, base + ".afm")
        if not os.path.exists(source):
            sys.exit("missing font metrics %s for %s (install fonts-urw-base35)" % (source, name))
        with open(os.path.join(out_dir, base + ".afm"), "w", encoding="latin-1") as f:
            f.write(convert(source, flag))


if __name__ == "__main__":
    main()
