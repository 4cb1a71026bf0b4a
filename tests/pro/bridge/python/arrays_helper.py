# Python side of arrays.pro: numpy arrays made and inspected here, so that
# numpy itself says what arrived (dtype, shape, flags, reference counts).
import sys
import numpy as np

kept = {}


def made(kind):
    """Arrays of the layouts and types the conversion meets."""
    if kind == 'f32':
        a = np.arange(6, dtype=np.float32).reshape(2, 3)
    elif kind == 'i32':
        a = np.array([1, -2, 3], dtype=np.int32)
    elif kind == 'i64':
        a = np.array([1, -2, 2**40], dtype=np.int64)
    elif kind == 'i8':
        a = np.array([-1, 5], dtype=np.int8)
    elif kind == 'u16':
        a = np.array([65535, 1], dtype=np.uint16)
    elif kind == 'big':
        a = np.array([1.5, -2.25, 3e10], dtype='>f4')
    elif kind == 'bool':
        a = np.array([True, False, True])
    elif kind == 'T':
        a = np.arange(6, dtype=np.float64).reshape(2, 3).T
    elif kind == 'rev':
        a = np.arange(5, dtype=np.int16)[::-1]
    elif kind == 'c64':
        a = np.array([1 + 2j, -3j], dtype=np.complex64)
    elif kind == 'd9':
        a = np.arange(2**9, dtype=np.uint8).reshape((2,) * 9)
    elif kind == 'obj':
        a = np.array(['x', None], dtype=object)
    elif kind == 'empty':
        a = np.zeros((0, 3))
    elif kind == 'str_':
        a = np.str_('numpy text')
    elif kind == 'f16':
        a = np.array([1.0], dtype=np.float16)
    kept[kind] = a
    return a


def refs(kind):
    # getrefcount's own argument and the entry in kept are not counted
    return sys.getrefcount(kept[kind]) - 2


def describe(v):
    if isinstance(v, np.ndarray):
        f = v.flags
        return '%s %s %s C=%d W=%d own=%d' % (type(v).__name__, v.dtype.str, v.shape,
                                              f.c_contiguous, f.writeable, f.owndata)
    if isinstance(v, np.generic):
        return '%s %r' % (type(v).__name__, v.item())
    if isinstance(v, dict):
        return '{' + ', '.join('%r: %s' % (k, describe(x)) for k, x in v.items()) + '}'
    if isinstance(v, list):
        return '[' + ', '.join(describe(x) for x in v) + ']'
    return '%s %r' % (type(v).__name__, v)


def keep(name, v):
    kept[name] = v
    return describe(v)


def peek(name):
    return str(kept[name].tolist())


def poke(name, index, value):
    kept[name].flat[index] = value


def address(v):
    return v.__array_interface__['data'][0]


def scale(a, factor=1, offset=0):
    a *= factor
    a += offset
    return None


def keywords(**kw):
    return ' '.join('%s=%s' % (k, describe(kw[k])) for k in sorted(kw))


class Handle:
    def __init__(self, hvid):
        self.hvid = hvid


def drop(name):
    del kept[name]


def based(name):
    return type(kept[name].base).__name__
