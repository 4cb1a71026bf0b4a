"""The readers of mutants.py: for each, how its sound file is written (a
program that writes seed<suffix> in its folder, or a function that makes
the bytes where the system has no writer), where the records of its format
lie (the fields a structure-aware mutant sets to a boundary value; the
formats that have them), the mutants it keeps (what, where, width, value),
how a file f is read through the module's routines (the body of a procedure; every message ends it), what
closes what a read left open when a message ended it, and what the read
of the sound file prints."""
import struct

# ---- HDF ---------------------------------------------------------------


def hdf_fields(data):
    """The records of an HDF file, for the mutants that set a field of one
    to a boundary value: for each descriptor, its own fields (tag,
    reference, offset and length) and the 16- and 32-bit words of the
    element it describes (a small element whole, the first words of a large
    one, whose data is not structure); the descriptor blocks' counts and
    links are a record too. All big-endian, the words at even offsets of
    the element."""
    records = []
    at, seen = 4, set()
    while 4 <= at <= len(data) - 6 and at not in seen:
        seen.add(at)
        n, following = struct.unpack(">hi", data[at:at + 6])
        records.append(([(at, 2, "big"), (at + 2, 4, "big")], []))
        for i in range(max(n, 0)):
            dd = at + 6 + 12 * i
            if dd + 12 > len(data):
                break
            tag, ref, offset, length = struct.unpack(">HHii", data[dd:dd + 12])
            if tag == 1:
                continue
            own = [(dd, 2, "big"), (dd + 2, 2, "big"), (dd + 4, 4, "big"), (dd + 8, 4, "big")]
            words = []
            if offset >= 0 and length > 0 and offset + length <= len(data):
                for w in range(offset, offset + min(length, 512 if length <= 512 else 16) - 1, 2):
                    words.append((w, 2, "big"))
                    if w + 4 <= offset + length:
                        words.append((w, 4, "big"))
            records.append((own, words))
        at = following
    return records


def hdf_at(tag, ref, where):
    """The place of a kept mutant's field in an HDF file: an offset into
    the element of the tag and reference, or one of "tag", "ref", "offset"
    and "length" for a field of its descriptor."""
    own = {"tag": 0, "ref": 2, "offset": 4, "length": 8}

    def place(data):
        at = 4
        while at:
            n, following = struct.unpack(">hi", data[at:at + 6])
            for i in range(n):
                dd = at + 6 + 12 * i
                t, r, offset, _ = struct.unpack(">HHii", data[dd:dd + 12])
                if (t, r) == (tag, ref):
                    return dd + own[where] if where in own else offset + where
            at = following
        raise KeyError("no element %d/%d in the sound file" % (tag, ref))

    return place


# The size of the data a read is about to ask for, at most a million
# elements (a damaged size is refused as the library would take it).
FEW = """  big = 1d
  foreach dx, dd do big *= dx > 1
"""

HDF_SD = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": """sd = hdf_sd_start('seed.hdf', /create)
s = hdf_sd_create(sd, 'temp', [20, 30], /float)
hdf_sd_adddata, s, findgen(20, 30)
hdf_sd_attrset, s, 'units', 'kelvin'
d = hdf_sd_dimgetid(s, 0)
hdf_sd_dimset, d, name='x', scale=findgen(20)
hdf_sd_endaccess, s
s = hdf_sd_create(sd, 'count', [5], /long)
hdf_sd_adddata, s, lindgen(5)
hdf_sd_endaccess, s
hdf_sd_attrset, sd, 'title', 'a small file'
hdf_sd_end, sd""",
    "read": """  sd = hdf_sd_start(f, /read)
  hdf_sd_fileinfo, sd, n, na
  for i = 0, (na < 4) - 1 do hdf_sd_attrinfo, sd, i, name=nm, data=d
  for i = 0, (n < 4) - 1 do begin
    s = hdf_sd_select(sd, i)
    hdf_sd_getinfo, s, name=nm, dims=dd, natts=k, type=t
    for j = 0, (k < 4) - 1 do hdf_sd_attrinfo, s, j, data=d
""" + FEW + """    if big le 1e6 then hdf_sd_getdata, s, x
    dim = hdf_sd_dimgetid(s, 0)
    hdf_sd_dimget, dim, name=dn, scale=sc
    hdf_sd_endaccess, s
  endfor
  hdf_sd_end, sd
  print, 'read', n, na""",
    "cleanup": """      if n_elements(s) gt 0 then hdf_sd_endaccess, s
      if n_elements(sd) gt 0 then hdf_sd_end, sd""",
    "expect": "read           3           1",
}

HDF_GR = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": """h = hdf_open('seed.hdf', /create)
gr = hdf_gr_start(h)
ri = hdf_gr_create(gr, 'rgb', 3, 21, 0, [8, 6])
v = hdf_gr_writeimage(ri, bindgen(3, 8, 6))
v = hdf_gr_setattr(ri, 'note', 4, 5, 'hello')
hdf_gr_endaccess, ri
ri = hdf_gr_create(gr, 'grey', 1, 21, 0, [10, 4])
v = hdf_gr_writeimage(ri, bindgen(10, 4))
lut = hdf_gr_getlutid(ri, 0)
v = hdf_gr_writelut(lut, bindgen(3, 256))
hdf_gr_endaccess, ri
hdf_gr_end, gr
hdf_close, h""",
    "read": """  h = hdf_open(f, /read)
  gr = hdf_gr_start(h)
  v = hdf_gr_fileinfo(gr, n, na)
  for i = 0, (n < 4) - 1 do begin
    ri = hdf_gr_select(gr, i)
    v = hdf_gr_getiminfo(ri, nm, c, t, il, dd, k)
""" + FEW + """    if big le 1e6 then v = hdf_gr_readimage(ri, img)
    l = hdf_gr_getlutid(ri, 0)
    if nm eq 'grey' then v = hdf_gr_readlut(l, lut)
    for j = 0, (k < 4) - 1 do v = hdf_gr_getattr(ri, j, a)
    hdf_gr_endaccess, ri
  endfor
  hdf_gr_end, gr
  hdf_close, h
  print, 'read', n""",
    "cleanup": """      if n_elements(ri) gt 0 then hdf_gr_endaccess, ri
      if n_elements(gr) gt 0 then hdf_gr_end, gr
      if n_elements(h) gt 0 then hdf_close, h""",
    "expect": "read           2",
}

HDF_AN = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": """h = hdf_open('seed.hdf', /create)
gr = hdf_gr_start(h)
ri = hdf_gr_create(gr, 'img', 1, 21, 0, [4, 4])
v = hdf_gr_writeimage(ri, bindgen(4, 4))
ref = hdf_gr_idtoref(ri)
hdf_gr_endaccess, ri
hdf_gr_end, gr
an = hdf_an_start(h)
foreach t, [0, 1] do begin
  id = hdf_an_create(an, 306, ref, t)
  v = hdf_an_writeann(id, 'a text of the image')
  hdf_an_endaccess, id
endforeach
foreach t, [2, 3] do begin
  id = hdf_an_createf(an, t)
  v = hdf_an_writeann(id, 'a text of the file')
  hdf_an_endaccess, id
endforeach
hdf_an_end, an
hdf_close, h""",
    "read": """  h = hdf_open(f, /read)
  an = hdf_an_start(h)
  v = hdf_an_fileinfo(an, n0, n1, n2, n3)
  counts = [n2, n3, n0, n1]
  for t = 0, 3 do for i = 0, (counts[t] < 4) - 1 do begin
    id = hdf_an_select(an, i, t)
    v = hdf_an_readann(id, text)
    hdf_an_endaccess, id
  endfor
  hdf_an_end, an
  hdf_close, h
  print, 'read', counts""",
    "cleanup": """      if n_elements(id) gt 0 then hdf_an_endaccess, id
      if n_elements(an) gt 0 then hdf_an_end, an
      if n_elements(h) gt 0 then hdf_close, h""",
    "expect": "read           1           1           1           1",
}

HDF_VDATA = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": """h = hdf_open('seed.hdf', /create)
vd = hdf_vd_attach(h, -1, /write)
hdf_vd_setinfo, vd, name='table', class='data'
hdf_vd_define, vd, 'x', /float
hdf_vd_define, vd, 'k', /long, order=2
hdf_vd_write, vd, 'x', findgen(6)
hdf_vd_detach, vd
vg = hdf_vg_attach(h, -1, /write)
hdf_vg_setinfo, vg, name='group', class='set'
vd = hdf_vd_attach(h, hdf_vd_find(h, 'table'))
hdf_vg_insert, vg, vd
hdf_vd_detach, vd
hdf_vg_detach, vg
hdf_close, h""",
    "read": """  h = hdf_open(f, /read)
  ids = hdf_vd_lone(h)
  for i = 0, (n_elements(ids) < 4) - 1 do if ids[i] gt 0 then begin
    vd = hdf_vd_attach(h, ids[i])
    hdf_vd_get, vd, count=c, fields=fl
    if c le 1e5 then v = hdf_vd_read(vd, y)
    hdf_vd_detach, vd
  endif
  gs = hdf_vg_lone(h, maxsize=8)
  for i = 0, (n_elements(gs) < 4) - 1 do if gs[i] gt 0 then begin
    vg = hdf_vg_attach(h, gs[i])
    hdf_vg_getinfo, vg, name=nm, class=cl, nentries=c
    hdf_vg_gettrs, vg, tags, refs
    hdf_vg_detach, vg
  endif
  hdf_close, h
  print, 'read', n_elements(gs)""",
    "cleanup": """      if n_elements(vd) gt 0 then hdf_vd_detach, vd
      if n_elements(vg) gt 0 then hdf_vg_detach, vg
      if n_elements(h) gt 0 then hdf_close, h""",
    "expect": "read           8",
}

# The single-file interfaces add to a file that exists.
NEW_HDF = "h = hdf_open('seed.hdf', /create) & hdf_close, h\n"

DFSD = {
    "files": [".hdf"],
    "fields": hdf_fields,
    # The dimensions of the first data set's record (tag 701): one 0, one
    # negative, and ones that multiply past the data element.
    "kept": [("first dimension 0", hdf_at(701, 2, 2), 4, 0),
             ("first dimension 0x21060000", hdf_at(701, 2, 2), 4, 0x21060000),
             ("first dimension 0x00FFFFFF", hdf_at(701, 2, 2), 4, 0x00FFFFFF),
             ("second dimension 0x80000000", hdf_at(701, 2, 6), 4, 0x80000000),
             ("second dimension 0x21060000", hdf_at(701, 2, 6), 4, 0x21060000)],
    "write": NEW_HDF + """dfsd_setinfo, /clear
dfsd_setinfo, /float, dims=[4, 5], label='temp', unit='K', format='F6.2', coordsys='grid', range=[19.0, 0.0]
dfsd_dimset, 0, label='x', unit='cm', scale=findgen(4)
dfsd_adddata, 'seed.hdf', findgen(4, 5)
dfsd_adddata, 'seed.hdf', lindgen(3, 2), /set_dims, /set_type""",
    "read": """  dfsd_setinfo, /restart
  dfsd_getinfo, f, nsds=n
  for i = 0, (n < 3) - 1 do begin
    dfsd_getinfo, f, dims=dd, type=t, range=r, label=l, unit=u, format=fm, coordsys=c
    dfsd_dimget, 0, label=l, unit=u, format=fm
    if i eq 0 then dfsd_dimget, 0, scale=sc
""" + FEW + """    if big le 1e6 then dfsd_getdata, f, x
    if big le 1e6 then dfsd_getslice, f, y
  endfor
  print, 'read', n""",
    "expect": "read       2",
}

DFR8 = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": NEW_HDF + """pal = bytarr(3, 256)
pal[0, *] = bindgen(256)
dfr8_addimage, 'seed.hdf', bindgen(6, 4), palette=pal
dfr8_addimage, 'seed.hdf', bindgen(5, 3) + 1b, /rle""",
    "read": """  ; Each query moves on to the next image.
  dfr8_restart
  n = dfr8_nimages(f)
  hdf_dfr8_getinfo, f, w, hh, p
  dfr8_restart
  if w * hh le 1e6 then dfr8_getimage, f, img, pal
  if n ge 2 then hdf_dfr8_getinfo, f, w, hh, p
  dfr8_readref, f, dfr8_lastref()
  if n ge 2 and w * hh le 1e6 then dfr8_getimage, f, img, pal
  print, 'read', n""",
    "expect": "read           2",
}

DF24 = {
    "files": [".hdf"],
    "fields": hdf_fields,
    # The second image's dimension record (tag 300): no components, no
    # width, an interlace of none of the three kinds.
    "kept": [("second image's components 0", hdf_at(300, 2, 12), 2, 0),
             ("second image's width 0", hdf_at(300, 2, 0), 4, 0),
             ("second image's interlace 7", hdf_at(300, 2, 14), 2, 7)],
    "write": NEW_HDF + """df24_addimage, 'seed.hdf', bindgen(3, 4, 2)
df24_addimage, 'seed.hdf', bindgen(5, 3, 3)""",
    "read": """  ; Each query moves on to the next image.
  df24_restart
  n = hdf_df24_nimages(f)
  hdf_df24_getinfo, f, w, hh, il
  df24_restart
  if w * hh le 1e6 then df24_getimage, f, img
  if n ge 2 then hdf_df24_getinfo, f, w, hh, il
  df24_readref, f, hdf_df24_lastref()
  if n ge 2 and w * hh le 1e6 then df24_getimage, f, img, /line
  print, 'read', n""",
    "expect": "read           2",
}

DFP = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": NEW_HDF + """pal = bytarr(3, 256)
pal[0, *] = bindgen(256)
dfp_addpal, 'seed.hdf', pal
dfp_addpal, 'seed.hdf', 255b - pal""",
    "read": """  dfp_restart
  n = dfp_npals(f)
  for i = 0, (n < 3) - 1 do dfp_getpal, f, pal
  dfp_readref, f, 2
  dfp_getpal, f, pal
  print, 'read', n""",
    "expect": "read           2",
}

DFAN = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": NEW_HDF + """dfr8_addimage, 'seed.hdf', bindgen(6, 4)
dfan_putlabel, 'seed.hdf', 306, 2, 'an image'
dfan_putdesc, 'seed.hdf', 306, 2, 'a longer description of the image'
dfan_addfid, 'seed.hdf', 'file label'
dfan_addfds, 'seed.hdf', 'file description'""",
    "read": """  dfan_getlabel, f, 306, 2, l
  dfan_getdesc, f, 306, 2, d
  n = dfan_lablist(f, 306, refs, labels, listsize=8)
  dfan_getfid, f, fid, /first
  dfan_getfds, f, fds, /first
  print, 'read ', l, ' ', fid""",
    "expect": "read an image file label",
}

EOS_GRID = {
    "files": [".hdf"],
    "fields": hdf_fields,
    # The file's root vgroup names one of its members twice (the library
    # steps from member to member by tag and reference, round for ever).
    "kept": [("a member of the root vgroup twice", hdf_at(1965, 17, 18), 2, 16)],
    "write": """fid = eos_gd_open('seed.hdf', /create)
gd = eos_gd_create(fid, 'Grid1', 8, 4, [0d, 40d6], [80d6, 0d])
r = [eos_gd_defproj(gd, 0, 0, 0, 0), eos_gd_defdim(gd, 'Band', 3), eos_gd_deffield(gd, 'Temp', 'XDim,YDim', 5), $
  eos_gd_writefield(gd, 'Temp', findgen(8, 4)), eos_gd_writeattr(gd, 'units', 'K'), eos_gd_detach(gd), $
  eos_gd_close(fid)]""",
    "read": """  fid = eos_gd_open(f)
  gd = eos_gd_attach(fid, 'Grid1')
  r = [eos_gd_gridinfo(gd, x, y, ul, lr), eos_gd_projinfo(gd, p, z, s, pp), eos_gd_origininfo(gd, o)]
  r = [eos_gd_fieldinfo(gd, 'Temp', rank, dd, t, l), eos_gd_diminfo(gd, 'Band'), eos_gd_inqdims(gd, l, d)]
""" + FEW + """  if big le 1e6 then r = eos_gd_readfield(gd, 'Temp', v)
  r = [eos_gd_inqattrs(gd, l), eos_gd_readattr(gd, 'units', a), eos_gd_getfillvalue(gd, 'Temp', fv)]
  r = [eos_gd_inqfields(gd, l, ranks, types), eos_gd_detach(gd), eos_gd_close(fid)]
  print, 'read', x, y""",
    "cleanup": """      if n_elements(gd) gt 0 then r = eos_gd_detach(gd)
      if n_elements(fid) gt 0 then r = eos_gd_close(fid)""",
    "expect": "read           8           4",
}

EOS_SWATH = {
    "files": [".hdf"],
    "fields": hdf_fields,
    "write": """fid = eos_sw_open('seed.hdf', /create)
sw = eos_sw_create(fid, 'Swath1')
r = [eos_sw_defdim(sw, 'Track', 10), eos_sw_defdim(sw, 'Xtrack', 20), $
  eos_sw_defgeofield(sw, 'Latitude', 'Xtrack,Track', 5), eos_sw_defdatafield(sw, 'Radiance', 'Xtrack,Track', 22), $
  eos_sw_defdimmap(sw, 'Track', 'Xtrack', 0, 2), eos_sw_writefield(sw, 'Latitude', findgen(20, 10)), $
  eos_sw_writeattr(sw, 'scale', [1.5, 2.5]), eos_sw_detach(sw), eos_sw_close(fid)]""",
    "read": """  fid = eos_sw_open(f)
  sw = eos_sw_attach(fid, 'Swath1')
  r = [eos_sw_inqdims(sw, l, d), eos_sw_inqmaps(sw, l, o, i), eos_sw_diminfo(sw, 'Track')]
  r = [eos_sw_mapinfo(sw, 'Track', 'Xtrack', o, i), eos_sw_fieldinfo(sw, 'Latitude', rank, dd, t, l)]
""" + FEW + """  if big le 1e6 then r = eos_sw_readfield(sw, 'Latitude', v)
  r = [eos_sw_inqattrs(sw, l), eos_sw_readattr(sw, 'scale', a), eos_sw_nentries(sw, 4)]
  r = [eos_sw_inqgeofields(sw, l, ranks, types), eos_sw_inqdatafields(sw, l, ranks, types)]
  r = [eos_sw_detach(sw), eos_sw_close(fid)]
  print, 'read', eos_sw_diminfo(-1, 'Track'), n_elements(v)""",
    "cleanup": """      if n_elements(sw) gt 0 then r = eos_sw_detach(sw)
      if n_elements(fid) gt 0 then r = eos_sw_close(fid)""",
    "expect": "read          -1         200",
}

EOS_POINT = {
    "files": [".hdf"],
    "fields": hdf_fields,
    # The levels' linked blocks (tag 20) and their pointers: a table and a
    # block no longer found, the storage of a level gone, a back pointer
    # and a forward pointer out of range.
    "kept": [("the tag of a block table's descriptor 0", hdf_at(20, 2, "tag"), 2, 0),
             ("the reference of a block table's descriptor 0x80", hdf_at(20, 5, "ref"), 2, 0x80),
             ("the reference of a block's descriptor 0x80", hdf_at(20, 4, "ref"), 2, 0x80),
             ("the tag of a level's storage 0", hdf_at(0x47AB, 8, "tag"), 2, 0),
             ("the tag of a level's storage 1", hdf_at(0x47AB, 8, "tag"), 2, 1),
             ("a back pointer 0xFFFFFFFE", hdf_at(20, 7, 0), 4, 0xFFFFFFFE),
             ("a back pointer 0x80000000", hdf_at(20, 7, 0), 4, 0x80000000),
             ("a forward pointer's extent 0x7FFFFFFF", hdf_at(1963, 10, 4), 4, 0x7FFFFFFF),
             ("a forward pointer's start 0x80000000", hdf_at(1963, 10, 0), 4, 0x80000000)],
    "write": """fid = eos_pt_open('seed.hdf', /create)
pt = eos_pt_create(fid, 'Point1')
r = [eos_pt_deflevel(pt, 'Stations', 'ID,Longitude,Name', [24, 6, 4], [1, 1, 8]), $
  eos_pt_deflevel(pt, 'Obs', 'ID,Time,Temp', [24, 6, 5], [1, 1, 2]), eos_pt_deflinkage(pt, 'Stations', 'Obs', 'ID')]
r = [eos_pt_writelevel(pt, 0, 2, bytarr(20, 2)), eos_pt_writelevel(pt, 1, 2, bytarr(20, 2)), eos_pt_detach(pt), $
  eos_pt_close(fid)]""",
    "read": """  fid = eos_pt_open(f)
  pt = eos_pt_attach(fid, 'Point1')
  n = eos_pt_nlevels(pt)
  r = [eos_pt_getlevelname(pt, 0, l), eos_pt_levelindx(pt, 'Obs'), eos_pt_fwdlinkinfo(pt, 0, k)]
  r = [eos_pt_bcklinkinfo(pt, 1, k), eos_pt_levelinfo(pt, 0, l, t, o), eos_pt_sizeof(pt, 'ID,Time', lv)]
  nr = eos_pt_nrecs(pt, 0)
  if nr gt 0 and nr le 1e4 then r = eos_pt_readlevel(pt, 0, 'ID,Name', 1, [0], buf)
  r = [eos_pt_getrecnums(pt, 0, 1, 1, [0], nout, outrecs), eos_pt_getrecnums(pt, 1, 0, 2, [0, 1], nout, outrecs)]
  r = [eos_pt_inqattrs(pt, l), eos_pt_detach(pt), eos_pt_close(fid)]
  print, 'read', n""",
    "cleanup": """      if n_elements(pt) gt 0 then r = eos_pt_detach(pt)
      if n_elements(fid) gt 0 then r = eos_pt_close(fid)""",
    "expect": "read           2",
}

# ---- DICOM -------------------------------------------------------------
# The module reads DICOM and writes none: the files are made here, in the
# encoding each ENDIAN reads (a Part 10 file with its meta information, or
# for implicit big endian a bare data set).


def dicom_file(endian):
    explicit = endian in (2, 4)
    big = endian in (3, 4)

    def element(group, elem, vr, value, big, explicit):
        if len(value) % 2:
            value += b" " if vr not in (b"OB", b"UI") else b"\0"
        order = ">" if big else "<"
        head = struct.pack(order + "HH", group, elem)
        if not explicit:
            return head + struct.pack(order + "I", len(value)) + value
        if vr in (b"OB", b"OW", b"SQ", b"UN", b"UT"):
            return head + vr + b"\0\0" + struct.pack(order + "I", len(value)) + value
        return head + vr + struct.pack(order + "H", len(value)) + value

    def us(v):
        return struct.pack(">H" if big else "<H", v)

    item = element(0x0040, 0x0007, b"LO", b"step", big, explicit)
    order = ">" if big else "<"
    sequence = struct.pack(order + "HHI", 0xFFFE, 0xE000, len(item)) + item
    data = b"".join([
        element(0x0008, 0x0016, b"UI", b"1.2.840.10008.5.1.4.1.1.7", big, explicit),
        element(0x0008, 0x0060, b"CS", b"OT", big, explicit),
        element(0x0010, 0x0010, b"PN", b"Doe^John", big, explicit),
        element(0x0028, 0x0002, b"US", us(1), big, explicit),
        element(0x0028, 0x0004, b"CS", b"MONOCHROME2", big, explicit),
        element(0x0028, 0x0010, b"US", us(4), big, explicit),
        element(0x0028, 0x0011, b"US", us(4), big, explicit),
        element(0x0028, 0x0100, b"US", us(8), big, explicit),
        element(0x0028, 0x0101, b"US", us(8), big, explicit),
        element(0x0028, 0x0103, b"US", us(0), big, explicit),
        element(0x0040, 0x0275, b"SQ", sequence, big, explicit),
        element(0x7FE0, 0x0010, b"OB", bytes(range(16)), big, explicit),
    ])
    if endian == 3:
        return data
    syntax = {0: b"1.2.840.10008.1.2", 2: b"1.2.840.10008.1.2.1", 4: b"1.2.840.10008.1.2.2"}[endian]
    meta = b"".join([
        element(0x0002, 0x0001, b"OB", b"\0\1", False, True),
        element(0x0002, 0x0002, b"UI", b"1.2.840.10008.5.1.4.1.1.7", False, True),
        element(0x0002, 0x0003, b"UI", b"1.2.3.4", False, True),
        element(0x0002, 0x0010, b"UI", syntax, False, True),
        element(0x0002, 0x0012, b"UI", b"1.2.3.4.5", False, True),
    ])
    meta = element(0x0002, 0x0000, b"UL", struct.pack("<I", len(meta)), False, True) + meta
    return bytes(128) + b"DICM" + meta + data


def dicom(endian):
    return {
        "files": [".dcm"],
        "write": lambda jix, env, work: {".dcm": dicom_file(endian)},
        "read": """  o = obj_new('JIXffDICOM')
  r = o->Read(f, endian=%d)
  g = o->GetGroup()
  v = o->GetValue()
  d = o->GetDescription()
  s = o->GetReference(vr='SQ')
  c = o->GetChildren(s[0])
  p = o->GetParent(c[0])
  pre = o->GetPreamble()
  obj_destroy, o
  print, 'read', r, n_elements(g) ge 12""" % endian,
        "cleanup": """      if n_elements(o) gt 0 then obj_destroy, o""",
        "expect": "read           1   1",
    }


# ---- Shapefiles, XML, pictures -------------------------------------------

SHAPE = {
    "files": [".shp", ".shx", ".dbf"],
    "write": """o = obj_new('JIXffShape', 'seed', entity_type=5)
o->addattribute, 'NAME', 7, 8
o->addattribute, 'COUNT', 3, 5
for k = 0, 2 do begin
  e = {jix_shape_entity}
  e.shape_type = 5
  xy = [[0d, 0], [0, 2], [2, 2], [2, 0], [0, 0]] + k
  e.vertices = ptr_new(xy)
  e.n_vertices = 5
  e.parts = ptr_new([0L])
  e.n_parts = 1
  o->putentity, e
  o->setattributes, k, 0, 'ring' + strtrim(k, 2)
  o->setattributes, k, 1, k
endfor
o->close
obj_destroy, o""",
    "read": """  o = obj_new('JIXffShape', f)
  o->getproperty, n_entities=n, n_attributes=na, n_records=nr, entity_type=t
  if n gt 0 and n le 1000 then ents = o->getentity(/all)
  if nr gt 0 and nr le 1000 then a = o->getattributes(/all)
  if n gt 0 and n le 1000 then o->destroyentity, ents
  obj_destroy, o
  print, 'read', n, nr""",
    "cleanup": """      if n_elements(o) gt 0 then obj_destroy, o""",
    "expect": "read           3           3",
}

XML_DOM = {
    "files": [".xml"],
    "write": """doc = obj_new('JIXffXMLDOMDocument', string='<?xml version="1.0"?>' + $
  '<r a="1" b="two"><x:e xmlns:x="urn:x" c="3">some &amp; text<![CDATA[<raw>]]></x:e><!--note--><?pi data?>' + $
  '<list><i>1</i><i>2</i></list></r>')
doc->save, filename='seed.xml'
obj_destroy, doc""",
    "read": """  doc = obj_new('JIXffXMLDOMDocument', filename=f, /quiet)
  n = 0
  it = doc->createnodeiterator(doc)
  node = it->nextnode()
  while obj_valid(node) do begin
    n++
    name = node->getnodename()
    v = node->getnodevalue()
    node = it->nextnode()
  endwhile
  obj_destroy, doc
  print, 'read', n ge 10""",
    "cleanup": """      if n_elements(doc) gt 0 then obj_destroy, doc""",
    "expect": "read   1",
}

XML_SAX = {
    "files": [".xml"],
    "write": XML_DOM["write"],
    "read": """  p = obj_new('JIXffXMLSAX')
  p->parsefile, f
  obj_destroy, p
  print, 'read'""",
    "cleanup": """      if n_elements(p) gt 0 then obj_destroy, p""",
    "expect": "read",
}


def picture(name):
    def write(jix, env, work):
        import os
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, "..", "..", "fuzz", "corpus", "images", name), "rb") as f:
            return {"." + name.split(".")[-1]: f.read()}

    return {
        "files": ["." + name.split(".")[-1]],
        "write": write,
        "read": """  b = widget_base(bitmap=f)
  u = widget_button(b, value=f, /bitmap)
  widget_control, b, /realize
  widget_control, b, /destroy
  print, 'read'""",
        "cleanup": """      if n_elements(b) gt 0 then if widget_info(b, /valid_id) then widget_control, b, /destroy""",
        "expect": "read",
    }


READERS = {
    "hdf_sd": HDF_SD,
    "hdf_gr": HDF_GR,
    "hdf_an": HDF_AN,
    "hdf_vdata": HDF_VDATA,
    "hdf_dfsd": DFSD,
    "hdf_dfr8": DFR8,
    "hdf_df24": DF24,
    "hdf_dfp": DFP,
    "hdf_dfan": DFAN,
    "eos_grid": EOS_GRID,
    "eos_swath": EOS_SWATH,
    "eos_point": EOS_POINT,
    "dicom_endian0": dicom(0),
    "dicom_endian2": dicom(2),
    "dicom_endian3": dicom(3),
    "dicom_endian4": dicom(4),
    "shape": SHAPE,
    "xml_dom": XML_DOM,
    "xml_sax": XML_SAX,
    "picture_bmp": picture("pal16.bmp"),
    "picture_ico": picture("png256.ico"),
}
