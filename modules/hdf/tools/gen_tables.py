#!/usr/bin/env python3
"""Makes the HDF module's generated tables from the text that describes them.

    gen_tables.py DESCRIPTION.md MODULE_DIR TEST_REFERENCE_DIR

DESCRIPTION.md holds the routine lists (functions, procedures, aliases) and
the message table of the module. Written:
  MODULE_DIR/hdf_messages.inc   HDF_MESSAGE(name, format), in code order 0, -1, ...
  MODULE_DIR/hdf_routines.inc   HDF_FUNCTION / HDF_PROCEDURE(name, impl, min, max, flags),
                                each kind in ascending byte order of the names
  MODULE_DIR/hdf_impls.inc      HDF_IMPL_FUN / HDF_IMPL_PRO(impl, built): the implementations
  MODULE_DIR/jix_hdf.dlm        the module's description file
  TEST_REFERENCE_DIR/messages.txt, routines.txt: the source lines themselves,
                                which the tests compare with the module.
"""
import re
import sys

# Families whose routines are not built yet: they report an internal error
# naming the routine until their code lands.
PENDING_PREFIXES = ("EOS_", "HDF_GR_", "HDF_AN_", "HDF_DFR8_", "HDF_DFP_", "HDF_DF24_",
                    "HDF_DFAN_", "HDF_DFSD_", "HDF_PACKDATA", "HDF_UNPACKDATA")
# Routines of those families that are built already.
BUILT_NAMES = frozenset(n.lower() for n in (
    "EOS_SW_OPEN", "EOS_GD_OPEN", "EOS_PT_OPEN", "EOS_SW_CLOSE", "EOS_GD_CLOSE", "EOS_PT_CLOSE",
    "EOS_SW_CREATE", "EOS_PT_CREATE", "EOS_SW_ATTACH", "EOS_GD_ATTACH", "EOS_PT_ATTACH",
    "EOS_SW_DETACH", "EOS_GD_DETACH", "EOS_PT_DETACH", "EOS_SW_INQSWATH", "EOS_GD_INQGRID",
    "EOS_PT_INQPOINT", "EOS_SW_ATTRINFO", "EOS_GD_ATTRINFO", "EOS_PT_ATTRINFO", "EOS_SW_INQATTRS",
    "EOS_GD_INQATTRS", "EOS_PT_INQATTRS", "EOS_SW_READATTR", "EOS_GD_READATTR", "EOS_PT_READATTR",
    "EOS_SW_WRITEATTR", "EOS_GD_WRITEATTR", "EOS_PT_WRITEATTR", "EOS_EH_CONVANG",
    "EOS_EH_GETVERSION", "EOS_EH_IDINFO", "EOS_GD_CREATE",
    "EOS_SW_DEFDIM", "EOS_GD_DEFDIM", "EOS_SW_DIMINFO", "EOS_GD_DIMINFO",
    "EOS_SW_DEFDATAFIELD", "EOS_SW_DEFGEOFIELD", "EOS_GD_DEFFIELD", "EOS_SW_WRITEDATAMETA",
    "EOS_SW_WRITEGEOMETA", "EOS_GD_WRITEFIELDMETA", "EOS_SW_FIELDINFO", "EOS_GD_FIELDINFO",
    "EOS_GD_DEFPROJ", "EOS_SW_READFIELD", "EOS_GD_READFIELD", "EOS_SW_WRITEFIELD", "EOS_GD_WRITEFIELD",
    "EOS_SW_SETFILLVALUE", "EOS_GD_SETFILLVALUE", "EOS_SW_GETFILLVALUE", "EOS_GD_GETFILLVALUE",
    "EOS_SW_DEFCOMP", "EOS_GD_DEFCOMP", "EOS_SW_COMPINFO", "EOS_GD_COMPINFO", "EOS_SW_NENTRIES",
    "EOS_GD_NENTRIES", "EOS_SW_INQDIMS", "EOS_GD_INQDIMS", "EOS_SW_INQDATAFIELDS",
    "EOS_SW_INQGEOFIELDS", "EOS_GD_INQFIELDS",
    "EOS_SW_DEFBOXREGION", "EOS_GD_DEFBOXREGION", "EOS_PT_DEFBOXREGION", "EOS_SW_DEFVRTREGION",
    "EOS_GD_DEFVRTREGION", "EOS_PT_DEFVRTREGION", "EOS_SW_DEFTIMEPERIOD", "EOS_GD_DEFTIMEPERIOD",
    "EOS_PT_DEFTIMEPERIOD", "EOS_SW_DUPREGION", "EOS_GD_DUPREGION", "EOS_SW_REGIONINFO",
    "EOS_SW_PERIODINFO", "EOS_GD_REGIONINFO", "EOS_SW_EXTRACTREGION", "EOS_SW_EXTRACTPERIOD",
    "EOS_GD_EXTRACTREGION", "EOS_SW_DEFDIMMAP", "EOS_SW_DEFIDXMAP", "EOS_SW_MAPINFO",
    "EOS_SW_IDXMAPINFO", "EOS_SW_INQMAPS", "EOS_SW_INQIDXMAPS",
    "EOS_GD_GRIDINFO", "EOS_GD_PROJINFO", "EOS_GD_DEFORIGIN", "EOS_GD_ORIGININFO", "EOS_GD_DEFPIXREG",
    "EOS_GD_PIXREGINFO", "EOS_GD_DEFTILE", "EOS_GD_TILEINFO", "EOS_GD_SETTILECACHE", "EOS_GD_READTILE",
    "EOS_GD_WRITETILE", "EOS_GD_GETPIXELS", "EOS_GD_GETPIXVALUES", "EOS_GD_INTERPOLATE",
    "EOS_GD_BLKSOMOFFSET", "EOS_PT_DEFLEVEL", "EOS_PT_DEFLINKAGE", "EOS_PT_BCKLINKINFO",
    "EOS_PT_FWDLINKINFO", "EOS_PT_NLEVELS", "EOS_PT_LEVELINDX", "EOS_PT_GETLEVELNAME", "EOS_PT_NFIELDS",
    "EOS_PT_LEVELINFO", "EOS_PT_NRECS", "EOS_PT_SIZEOF", "EOS_PT_GETRECNUMS", "EOS_PT_WRITELEVEL",
    "EOS_PT_READLEVEL", "EOS_PT_UPDATELEVEL", "EOS_PT_REGIONINFO", "EOS_PT_PERIODINFO",
    "EOS_PT_REGIONRECS", "EOS_PT_PERIODRECS", "EOS_PT_EXTRACTREGION", "EOS_PT_EXTRACTPERIOD",
    "HDF_GR_START", "HDF_GR_END", "HDF_GR_FILEINFO", "HDF_GR_CREATE", "HDF_GR_SELECT", "HDF_GR_ENDACCESS",
    "HDF_GR_NAMETOINDEX", "HDF_GR_REFTOINDEX", "HDF_GR_IDTOREF", "HDF_GR_GETIMINFO", "HDF_GR_READIMAGE",
    "HDF_GR_WRITEIMAGE", "HDF_GR_SETCOMPRESS", "HDF_GR_SETCHUNK", "HDF_GR_GETCHUNKINFO",
    "HDF_GR_SETCHUNKCACHE", "HDF_GR_SETEXTERNALFILE", "HDF_GR_SETATTR", "HDF_GR_FINDATTR",
    "HDF_GR_ATTRINFO", "HDF_GR_GETATTR", "HDF_GR_GETLUTID", "HDF_GR_LUTTOREF", "HDF_GR_GETLUTINFO",
    "HDF_GR_READLUT", "HDF_GR_WRITELUT",
    "HDF_DFR8_SETPALETTE", "HDF_DFR8_PUTIMAGE", "HDF_DFR8_ADDIMAGE", "HDF_DFR8_GETINFO", "HDF_DFR8_GETIMAGE",
    "HDF_DFR8_READREF", "HDF_DFR8_RESTART", "HDF_DFR8_NIMAGES", "HDF_DFR8_LASTREF", "HDF_DFP_ADDPAL",
    "HDF_DFP_PUTPAL", "HDF_DFP_GETPAL", "HDF_DFP_READREF", "HDF_DFP_WRITEREF", "HDF_DFP_RESTART",
    "HDF_DFP_NPALS", "HDF_DFP_LASTREF", "HDF_DF24_ADDIMAGE", "HDF_DF24_GETIMAGE", "HDF_DF24_GETINFO",
    "HDF_DF24_READREF", "HDF_DF24_RESTART", "HDF_DF24_NIMAGES", "HDF_DF24_LASTREF"))
DF_PLAIN = ("DFR8_", "DFP_", "DF24_", "DFAN_", "DFSD_")

ROW = re.compile(r"`([A-Z0-9_]+)` (\d+)(?:–(\d+))?(?: (K?O?))?(?=,|\.|$)")


def parse(text):
    lines = text.splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("# ") and "Module load and registration" in l)
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("# "))
    section = lines[start:end]
    fun_at = next(i for i, l in enumerate(section) if l.startswith("Functions (`hdf_functions`"))
    pro_at = next(i for i, l in enumerate(section) if l.startswith("Procedures (`hdf_procedures`"))
    ali_at = next(i for i, l in enumerate(section) if l.startswith("Aliases ("))
    msg_at = next(i for i, l in enumerate(section) if l.startswith("Message table"))

    def rows(chunk):
        out, src = [], [chunk[0]]
        for l in chunk:
            if not l.startswith("- "):
                continue
            src.append(l)
            body = l.split(": ", 1)[1]
            for m in ROW.finditer(body):
                name, lo, hi, marks = m.group(1), int(m.group(2)), m.group(3), m.group(4) or ""
                out.append((name, lo, int(hi) if hi else lo, marks))
        return out, src

    functions, fsrc = rows(section[fun_at:pro_at])
    procedures, psrc = rows(section[pro_at:ali_at])
    alias_lines = [l for l in section[ali_at:msg_at] if l.startswith("- ")]
    messages, msrc = [], []
    for l in section[msg_at:]:
        m = re.match(r'^\| (-?\d+) \| `(\w+)` \| "(.*)" \|$', l)
        if m:
            messages.append((int(m.group(1)), m.group(2), m.group(3)))
            msrc.append(l)
    return functions, procedures, alias_lines, messages, fsrc + psrc, msrc


def alias_groups(alias_lines, names):
    groups = []
    for l in alias_lines[1:]:
        body = l.split(": ", 1)[1]
        for piece in body.split(";"):
            found = re.findall(r"`([A-Z0-9_]+)`", piece)
            if len(found) >= 2 and " = " in piece:
                groups.append(found)
    for n in names:
        if n.startswith(DF_PLAIN) and "HDF_" + n in names:
            groups.append([n, "HDF_" + n])
    return groups


def canonical(group):
    for prefix in ("HDF_VG_", "HDF_VD_", "HDF_DF"):
        for n in group:
            if n.startswith(prefix):
                return n
    return group[0]


def main():
    description, module_dir, ref_dir = sys.argv[1:4]
    text = open(description, encoding="utf-8").read()
    functions, procedures, alias_lines, messages, rsrc, msrc = parse(text)
    assert len(functions) == 229, len(functions)
    assert len(procedures) == 129, len(procedures)
    assert len(messages) == 220, len(messages)
    assert [c for c, _, _ in messages] == [-i for i in range(220)]
    names = {n for n, *_ in functions + procedures}
    impl_of = {n: n for n in names}
    for g in alias_groups(alias_lines, names):
        c = canonical(g)
        for n in g:
            assert n in names, n
            impl_of[n] = c
    kind = {}
    for n, *_ in functions:
        kind[impl_of[n]] = "FUN"
    for n, *_ in procedures:
        assert kind.get(impl_of[n]) != "FUN", n
        kind[impl_of[n]] = "PRO"
    assert len(kind) == 285, len(kind)

    def cstr(s):
        return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'

    head = "// Generated by tools/gen_tables.py; do not edit.\n"
    with open(f"{module_dir}/hdf_messages.inc", "w") as f:
        f.write(head)
        for _, name, fmt in messages:
            f.write(f"HDF_MESSAGE({name}, {cstr(fmt)})\n")
    with open(f"{module_dir}/hdf_routines.inc", "w") as f:
        f.write(head)
        for macro, table in (("HDF_FUNCTION", functions), ("HDF_PROCEDURE", procedures)):
            for n, lo, hi, marks in sorted(table, key=lambda r: r[0].encode()):
                flags = (2 if "K" in marks else 0) | (1 if "O" in marks else 0)
                f.write(f'{macro}("{n}", {impl_of[n].lower()}, {lo}, {hi}, {flags})\n')
    with open(f"{module_dir}/hdf_impls.inc", "w") as f:
        f.write(head)
        for impl in sorted(kind):
            built = 0 if impl.startswith(PENDING_PREFIXES) and impl.lower() not in BUILT_NAMES else 1
            f.write(f"HDF_IMPL_{kind[impl]}({impl.lower()}, {built})\n")
    with open(f"{module_dir}/jix_hdf.dlm", "w") as f:
        f.write("MODULE JIX_HDF\nDESCRIPTION HDF4 and HDF-EOS files: SD, V, VS, GR, AN and the DF interfaces\n"
                "VERSION 4.2.15\nSOURCE JIX developers\nBUILD_DATE 28 DEC 2026\n")
        for word, table in (("FUNCTION", functions), ("PROCEDURE", procedures)):
            for n, lo, hi, marks in sorted(table, key=lambda r: r[0].encode()):
                extra = (" KEYWORDS" if "K" in marks else "") + (" OBSOLETE" if "O" in marks else "")
                f.write(f"{word} {n} {lo} {hi}{extra}\n")
    with open(f"{ref_dir}/messages.txt", "w") as f:
        f.write("\n".join(msrc) + "\n")
    with open(f"{ref_dir}/routines.txt", "w") as f:
        f.write("\n".join(rsrc + alias_lines) + "\n")


if __name__ == "__main__":
    main()
