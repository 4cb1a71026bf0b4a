#!/usr/bin/env python3
"""Reads shared-memory segments as another program would: maps each object
named on the command line (a file under /dev/shm), decodes its 176-byte
header and its data area from the layout alone, and prints one line per
segment:

  status=0 marker=0xcab order=1 hidden=0 lock=0 lockname='' type=5 ndim=1
  n=3 elt=8 len=24 dims=[3] value=... data=[1.0, 2.0, 3.0]
"""
import mmap
import struct
import sys

HEADER = '<qII32sqq16sqqqq8q'
assert struct.calcsize(HEADER) == 176

# type code -> struct letter of one element (None: not a numeric element)
ELEMENT = {1: 'B', 2: 'h', 3: 'i', 4: 'f', 5: 'd', 6: 'ff', 9: 'dd', 11: 'I', 12: 'H', 13: 'I', 14: 'q', 15: 'Q'}


def number(x):
    return repr(x)


def element_values(fmt, raw, count):
    size = struct.calcsize('<' + fmt)
    out = []
    for k in range(count):
        parts = struct.unpack_from('<' + fmt, raw, k * size)
        out.append(number(parts[0]) if len(parts) == 1 else '(' + ','.join(number(p) for p in parts) + ')')
    return out


def strings(area, count):
    texts = []
    for k in range(count):
        length, pad, distance = struct.unpack_from('<iiq', area, 16 * k)
        start = 16 * k + distance
        text = area[start:start + length]
        if pad != 0 or area[start + length] != 0:
            return 'bad record %d' % k
        texts.append(text.decode('utf-8'))
    return texts


def describe(path):
    with open(path, 'rb') as f:
        m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    total = len(m)
    (status, flags, reserved0, lock, sequence, type_code, value, ndim, n, elt, length,
     *dims) = struct.unpack_from(HEADER, m, 0)
    area = m[176:total]
    words = ['status=%d' % status, 'marker=0x%x' % (flags & 0xfff), 'order=%d' % ((flags >> 12) & 0xf),
             'hidden=%d' % ((flags >> 16) & 1), 'lock=%d' % ((flags >> 17) & 1)]
    if flags >> 18 or reserved0:
        words.append('stray-bits')
    # The write sequence: odd only while a write is under way.
    if sequence < 0 or sequence % 2:
        words.append('writing')
    words.append('lockname=%r' % lock.split(b'\0', 1)[0].decode())
    words += ['type=%d' % type_code, 'ndim=%d' % ndim, 'n=%d' % n, 'elt=%d' % elt, 'len=%d' % length,
              'dims=%s' % dims[:ndim]]
    if status == -4:
        words.append('needed=%d' % struct.unpack_from('<q', value)[0])
    elif status == 0 and ndim == 0 and type_code == 7:
        size = struct.unpack_from('<q', value)[0]
        words.append('value=%r' % area[:size].decode('utf-8'))
        if area[size] != 0:
            words.append('no-nul')
    elif status == 0 and ndim == 0 and type_code in ELEMENT:
        words.append('value=%s' % element_values(ELEMENT[type_code], value, 1)[0])
    if status == 0 and ndim > 0:
        if type_code == 7:
            words.append('data=%s' % strings(area, n))
        else:
            words.append('data=[%s]' % ', '.join(element_values(ELEMENT[type_code], area, n)))
    m.close()
    return ' '.join(words)


if __name__ == '__main__':
    for path in sys.argv[1:]:
        print(describe(path))
