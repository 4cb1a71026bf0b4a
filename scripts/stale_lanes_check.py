#!/usr/bin/env python3
"""Finds vector floating-point instructions that compute lanes holding stale data.

g++ before 14 does arithmetic on pairs of FLOAT (and a DOUBLE or two beside
them) in the low half of a 128-bit register without clearing the upper
half; when that half holds what the register held before (the rest of a
scalar's register, an argument's unused lanes), the instruction computes
lanes nobody asked for, and a NaN or an infinity there raises a
floating-point exception that the program then reports ("Floating illegal
operand") for a computation that had none.

This reads the machine code of object files or libraries (objdump -d) and
follows, function by function and through its branches, which lanes of each
vector register hold defined values (loaded from memory, computed from
defined lanes, zeroed) and which may hold stale ones (the registers'
contents on entry beyond the first 8 bytes, after a call, what scalar
instructions leave above their result). A packed floating-point instruction
(arithmetic, comparison, conversion to integer) that reads a stale lane is
reported with its function and address. Instructions under a write mask are
not judged (their masked lanes compute nothing). Integer and bitwise vector
instructions never raise floating-point exceptions and are only followed.

    scripts/stale_lanes_check.py FILE.o|FILE.so ... [--quiet]

Exits 1 when it reports an instruction. The test build.no_stale_vector_lanes
runs it on the core and the OpenGL driver.
"""
import re
import subprocess
import sys

# A lane's state: a value the code computes with (D), known zero (Z), what
# the register held for something else (G), or what it held on entry to the
# function (U: the caller's, undefined). Where paths meet, an entry lane
# gives way to what the other path holds: the compiler reads a register only
# where every path that can run there has set it, so a path bringing the
# entry contents is one that cannot run there; a stale lane from a path
# that can run wins over everything.
D, Z, G, U = 'd', 'z', 'g', 'u'
LANES = 16  # 4-byte lanes of a zmm register
STALE_ENTRY = [D, D] + [U] * (LANES - 2)  # an argument register: its first 8 bytes
BAD = (G, U)  # the lanes a floating-point instruction must not compute


def meet(*states):
    known = [x for x in states if x != U] or [U]
    if G in known:
        return G
    if D in known:
        return D
    return known[0]


def leftover(lanes):
    """The lanes a scalar instruction leaves above its result: zeros stay zeros, the rest is stale."""
    return [x if x in (Z, U) else G for x in lanes]


def reg_num(r):
    m = re.match(r'%[xyz]mm(\d+)$', r)
    return int(m.group(1)) if m else None


def width(r):
    return {'x': 4, 'y': 8, 'z': 16}[r[1]]


def is_vreg(op):
    return bool(re.match(r'%[xyz]mm\d+$', op))


def is_mem(op):
    return '(' in op or re.match(r'^-?0x[0-9a-f]+$|^[0-9]+$', op) is not None


FP_PACKED = re.compile(
    r'^v?(add|sub|mul|div|min|max|sqrt|rcp|rsqrt|round|dp|hadd|hsub|addsub|cmp\w*|'
    r'fn?m(add|sub)(132|213|231)|fm(addsub|subadd)(132|213|231)|rndscale|getexp|getmant|scalef|range|reduce|fixupimm)'
    r'p[sd]$')
CVT_FROM_FP = re.compile(r'^v?cvtt?(ps2dq|ps2udq|ps2qq|ps2uqq|pd2dq|pd2udq|pd2qq|pd2uqq|ps2pd|pd2ps|ps2ph)[xy]?$')
FP_SCALAR = re.compile(r'^v?(add|sub|mul|div|min|max|sqrt|rcp|rsqrt|round|cmp\w*|fn?m(add|sub)(132|213|231)|'
                       r'getexp|getmant|scalef|rndscale|range|reduce|fixupimm|cvtsd2ss|cvtss2sd|cvtsi2ss|cvtsi2sd|'
                       r'cvtusi2ss|cvtusi2sd)(s[sd]|q|l)?$')


class State:
    def __init__(self, regs=None, stack=None):
        self.regs = regs if regs is not None else {}
        self.stack = stack if stack is not None else {}

    def copy(self):
        return State({k: list(v) for k, v in self.regs.items()}, dict(self.stack))

    def get(self, r):
        return self.regs.get(reg_num(r), [U] * LANES)

    def set(self, r, lanes):
        self.regs[reg_num(r)] = lanes

    def merge(self, other):
        changed = False
        for k in set(self.regs) | set(other.regs):
            a = self.regs.get(k, [U] * LANES)
            b = other.regs.get(k, [U] * LANES)
            m = [meet(x, y) for x, y in zip(a, b)]
            if m != self.regs.get(k):
                self.regs[k] = m
                changed = True
        for k in set(self.stack) | set(other.stack):
            a, b = self.stack.get(k, D), other.stack.get(k, D)
            m = meet(a, b)
            if self.stack.get(k, D) != m:
                self.stack[k] = m
                changed = True
        return changed


def entry_state():
    s = State()
    for i in range(32):
        s.regs[i] = list(STALE_ENTRY) if i < 8 else [U] * LANES
    return s


def stack_key(op):
    m = re.match(r'^(-?0x[0-9a-f]+|-?\d+)?\((%rsp|%rbp)\)$', op)
    if not m:
        return None
    off = int(m.group(1) or '0', 0)
    return m.group(2), off


def split_ops(text):
    ops, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == ',' and depth == 0:
            ops.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        ops.append(cur.strip())
    return ops


def lanes_of(st, op, n, elt=4):
    """The states of n 4-byte lanes read by operand op (elt: bytes per element, for memory)."""
    if is_vreg(op):
        return st.get(op)[:n]
    key = stack_key(op)
    if key:
        base, off = key
        return [st.stack.get((base, off + 4 * i), D) for i in range(n)]
    return [D] * n


def store_stack(st, op, lanes):
    key = stack_key(op)
    if key:
        base, off = key
        for i, s in enumerate(lanes):
            st.stack[(base, off + 4 * i)] = s


def step(st, mnem, ops, report):
    """Applies one instruction to st; calls report(why) for a stale read."""
    masked = any('{%k' in o for o in ops)
    ops = [re.sub(r'\{[^}]*\}', '', o) for o in ops]
    m = mnem
    if m.startswith('call'):
        # Whatever the callee returns in the first two is taken as its value
        # (a vector of it, or a scalar read as one). The compiler keeps a
        # value in another register across a call only where it knows the
        # callee leaves that register alone, so the rest stay as they were.
        st.regs[0] = [D] * LANES
        st.regs[1] = [D] * LANES
        st.stack.clear()  # the callee may have written the frame through a pointer
        return
    dst = ops[-1] if ops else None
    if dst is None:
        return
    if not is_vreg(dst):
        # A store of a vector register: remember its lanes in a stack slot.
        if ops and is_vreg(ops[0]):
            src = st.get(ops[0])
            n = {'movss': 1, 'vmovss': 1, 'movd': 1, 'vmovd': 1, 'movsd': 2, 'vmovsd': 2, 'movq': 2, 'vmovq': 2,
                 'movlps': 2, 'vmovlps': 2, 'movlpd': 2, 'vmovlpd': 2}.get(m)
            if m in ('movhps', 'vmovhps', 'movhpd', 'vmovhpd'):
                store_stack(st, dst, src[2:4])
            elif n:
                store_stack(st, dst, src[:n])
            elif re.match(r'^v?mov(u|a)p[sd]$|^v?movdq[au](8|16|32|64)?$|^vmovnt', m):
                store_stack(st, dst, src[:width(ops[0])])
        return
    w = width(dst)
    vex = m.startswith('v') and not m.startswith('vmovss') and m not in ('vmovsd',)
    cur = st.get(dst)
    srcs = ops[:-1]

    def result(lanes):
        if len(lanes) < LANES:
            tail = [D] * (LANES - len(lanes)) if m.startswith('v') else cur[len(lanes):]
            lanes = list(lanes) + tail
        st.set(dst, lanes[:LANES])

    def check(lanes_list, what):
        if masked:
            return
        for lanes in lanes_list:
            if any(x in BAD for x in lanes):
                report(what)
                return

    imm = None
    if srcs and srcs[0].startswith('$'):
        imm = int(srcs[0][1:], 0)
        srcs = srcs[1:]
    # Two-operand SSE forms read the destination too.
    def inputs():
        if m.startswith('v'):
            return srcs
        return srcs + [dst]

    # ---- moves and loads
    if re.match(r'^v?mov(ap|up)[sd]$|^v?movdq[au](8|16|32|64)?$|^v?lddqu$|^vbroadcast|^vpbroadcast|^vmovddup$', m) \
            or m in ('movddup',):
        src = srcs[0]
        if m.startswith('vbroadcast') or m.startswith('vpbroadcast'):
            result([D] * w if not is_vreg(src) else [st.get(src)[0]] * w)
        elif m in ('movddup', 'vmovddup'):
            s = lanes_of(st, src, 2)
            result((s * (w // 2))[:w])
        else:
            result(lanes_of(st, src, w))
        return
    if m in ('movss', 'vmovss', 'movd', 'vmovd'):
        src = srcs[0]
        if not is_vreg(src):
            result([D, Z, Z, Z] + ([Z] * (LANES - 4) if m.startswith('v') else cur[4:]))
        elif m in ('movd', 'vmovd'):
            result([D, Z, Z, Z])
        elif m == 'movss':
            st.set(dst, [st.get(src)[0]] + cur[1:])
        else:  # vmovss x1, x2, x3
            a = st.get(srcs[0])
            b = st.get(srcs[1]) if len(srcs) > 1 else [D] * LANES
            st.set(dst, [a[0]] + b[1:4] + [Z] * (LANES - 4))
        return
    if m in ('movsd', 'vmovsd', 'movq', 'vmovq'):
        src = srcs[0]
        if not is_vreg(src):
            result([D, D, Z, Z])
        elif m in ('movq', 'vmovq'):
            result(st.get(src)[:2] + [Z, Z])
        elif m == 'movsd':
            st.set(dst, st.get(src)[:2] + cur[2:])
        else:
            a = st.get(srcs[0])
            b = st.get(srcs[1]) if len(srcs) > 1 else [D] * LANES
            st.set(dst, a[:2] + b[2:4] + [Z] * (LANES - 4))
        return
    if m in ('movlps', 'movlpd', 'vmovlps', 'vmovlpd'):
        base = st.get(srcs[-1]) if m.startswith('v') and len(srcs) > 1 else cur
        result([D, D] + base[2:4])
        return
    if m in ('movhps', 'movhpd', 'vmovhps', 'vmovhpd'):
        base = st.get(srcs[-1]) if m.startswith('v') and len(srcs) > 1 else cur
        result(base[:2] + [D, D])
        return
    if m in ('movhlps', 'vmovhlps'):
        a = st.get(srcs[0])
        base = st.get(srcs[1]) if m.startswith('v') else cur
        result(a[2:4] + base[2:4])
        return
    if m in ('movlhps', 'vmovlhps'):
        a = st.get(srcs[0])
        base = st.get(srcs[1]) if m.startswith('v') else cur
        result(base[:2] + a[:2])
        return
    if m in ('movsldup', 'vmovsldup', 'movshdup', 'vmovshdup'):
        a = lanes_of(st, srcs[0], w)
        k = 0 if 'sl' in m else 1
        result([a[(i // 2) * 2 + k] for i in range(w)])
        return
    # ---- zeroing idioms
    if re.match(r'^v?(xorp[sd]|pxor[dq]?|pandn|psubd|psubq)$', m) and len(set(inputs())) == 1:
        result([Z] * w)
        return
    # ---- shuffles
    if m in ('shufps', 'vshufps') and imm is not None:
        a = lanes_of(st, srcs[0], w)
        b = st.get(srcs[1]) if m.startswith('v') else cur
        out = []
        for blk in range(0, w, 4):
            out += [b[blk + (imm & 3)], b[blk + ((imm >> 2) & 3)], a[blk + ((imm >> 4) & 3)],
                    a[blk + ((imm >> 6) & 3)]]
        result(out)
        return
    if m in ('shufpd', 'vshufpd') and imm is not None:
        a = lanes_of(st, srcs[0], w)
        b = st.get(srcs[1]) if m.startswith('v') else cur
        out = []
        for blk in range(0, w, 4):
            i0 = (imm >> (blk // 2)) & 1
            i1 = (imm >> (blk // 2 + 1)) & 1
            out += b[blk + 2 * i0:blk + 2 * i0 + 2] + a[blk + 2 * i1:blk + 2 * i1 + 2]
        result(out)
        return
    if m in ('unpcklps', 'vunpcklps', 'unpckhps', 'vunpckhps', 'punpckldq', 'vpunpckldq', 'punpckhdq',
             'vpunpckhdq'):
        a = lanes_of(st, srcs[0], w)
        b = st.get(srcs[1]) if m.startswith('v') else cur
        hi = 'h' in m[-3:-1] or m.endswith('hps') or m.endswith('hdq')
        out = []
        for blk in range(0, w, 4):
            o = 2 if hi else 0
            out += [b[blk + o], a[blk + o], b[blk + o + 1], a[blk + o + 1]]
        result(out)
        return
    if m in ('unpcklpd', 'vunpcklpd', 'unpckhpd', 'vunpckhpd', 'punpcklqdq', 'vpunpcklqdq', 'punpckhqdq',
             'vpunpckhqdq'):
        a = lanes_of(st, srcs[0], w)
        b = st.get(srcs[1]) if m.startswith('v') else cur
        o = 2 if ('hpd' in m or 'hqdq' in m) else 0
        out = []
        for blk in range(0, w, 4):
            out += b[blk + o:blk + o + 2] + a[blk + o:blk + o + 2]
        result(out)
        return
    if m in ('pshufd', 'vpshufd', 'vpermilps') and imm is not None:
        a = lanes_of(st, srcs[0], w)
        out = []
        for blk in range(0, w, 4):
            out += [a[blk + ((imm >> (2 * i)) & 3)] for i in range(4)]
        result(out)
        return
    if m in ('vpermilpd',) and imm is not None:
        a = lanes_of(st, srcs[0], w)
        out = []
        for blk in range(0, w, 4):
            i0, i1 = (imm >> (blk // 2)) & 1, (imm >> (blk // 2 + 1)) & 1
            out += a[blk + 2 * i0:blk + 2 * i0 + 2] + a[blk + 2 * i1:blk + 2 * i1 + 2]
        result(out)
        return
    if m in ('insertps', 'vinsertps') and imm is not None:
        src = srcs[0]
        b = list(st.get(srcs[1]) if m.startswith('v') else cur)
        val = D if not is_vreg(src) else st.get(src)[(imm >> 6) & 3]
        b[(imm >> 4) & 3] = val
        for i in range(4):
            if imm & (1 << i):
                b[i] = Z
        result(b[:4])
        return
    if m in ('blendps', 'vblendps', 'blendpd', 'vblendpd', 'pblendw', 'vpblendw', 'vpblendd') and imm is not None:
        a = lanes_of(st, srcs[0], w)
        b = st.get(srcs[1]) if m.startswith('v') else cur
        if m.endswith('pd'):
            out = [a[i] if imm & (1 << (i // 2)) else b[i] for i in range(w)]
        elif m.endswith('ps') or m == 'vpblendd':
            out = [a[i] if imm & (1 << i) else b[i] for i in range(w)]
        else:
            out = [meet(a[i], b[i]) for i in range(w)]
        result(out)
        return
    if re.match(r'^v?(extract|vextract|vinsert|vperm2|vperm|vpermt2|vpermi2|valign|pshufb|vpshufb|palignr|vpalignr|'
                r'pshuf[hl]w|vpshuf[hl]w|vcompress|vexpand|vpmov|pmov|vpbroadcast|vpunpck|punpck|pack|vpack|vgather|'
                r'vpgather|vpternlog|vpmask|vmaskmov|vpmaskmov|psll|psrl|psra|vpsll|vpsrl|vpsra|vprol|vpror|vpsllv|'
                r'vpsrlv|vpsrav)', m):
        ins = [lanes_of(st, s, w) for s in srcs if is_vreg(s) or is_mem(s)]
        if m.startswith(('vextract', 'extract')):
            result([D] * 4 if all(not any(v in BAD for v in x) for x in ins) else [G] * 4)
        else:
            bad = any(any(v in BAD for v in x) for x in ins) or (not m.startswith('v') and
                                                                any(v in BAD for v in cur[:w]))
            result([G] * w if bad else [D] * w)
        return
    # ---- floating-point arithmetic: the check
    if re.match(r'^v?cvtt?ps2pd$', m):
        src = lanes_of(st, srcs[0], w // 2)
        check([src], m)
        result([x for x in src for _ in (0, 1)])
        return
    if re.match(r'^v?cvtt?pd2(ps|dq|udq)[xy]?$', m):
        src = lanes_of(st, srcs[0], max(w, 4) if m.endswith('y') or '%ymm' in srcs[0] else 4)
        check([src], m)
        pairs = [meet(src[i], src[i + 1]) for i in range(0, len(src), 2)]
        result(pairs + [Z] * (4 - len(pairs)) if len(pairs) < 4 else pairs)
        return
    if FP_PACKED.match(m) or CVT_FROM_FP.match(m):
        unary = re.match(r'^v?(sqrt|rcp|rsqrt|round|rndscale|getexp|getmant|reduce|cvt)', m) is not None
        ins = [s for s in (srcs if unary else inputs()) if is_vreg(s) or stack_key(s) or is_mem(s)]
        reads = [lanes_of(st, s, w) for s in ins]
        check(reads, m)
        op = FP_PACKED.match(m)
        kind = op.group(1) if op else 'cvt'
        if kind == 'div' and len(reads) >= 2 and not masked:
            divisor = reads[0]  # AT&T: the first source divides
            if Z in divisor[:w]:
                report(m + ' by a zero lane')
        res = []
        for i in range(w):
            lane = [r[i] for r in reads if i < len(r)]
            if any(x in BAD for x in lane):
                res.append(G)
            elif all(x == Z for x in lane) or (kind in ('mul', 'div') and Z in lane):
                res.append(Z)
            elif kind.startswith('cmp'):
                res.append(D)
            else:
                res.append(D)
        result(res)
        return
    if FP_SCALAR.match(m):
        double = m.endswith('sd') or m.endswith('2sd')
        k = 2 if double else 1
        base = st.get(srcs[-1]) if (m.startswith('v') and len(srcs) >= 2 and is_vreg(srcs[-1])) else cur
        result([D] * k + leftover(base[k:4]))
        return
    if re.match(r'^v?(cvtdq2ps|cvtudq2ps|cvtdq2pd|cvtqq2pd|cvtqq2ps|cvtph2ps)$', m):
        a = lanes_of(st, srcs[0], w)
        result(list(a) + [Z] * (w - len(a)))
        return
    # ---- integer and bitwise vector instructions: lane by lane
    if re.match(r'^v?p[a-z]+[bwdq]?$|^v?(and|andn|or|xor)p[sd]$|^v?pand|^v?por|^v?pxor', m):
        ins = [lanes_of(st, s, w) for s in inputs() if is_vreg(s) or is_mem(s)]
        anding = re.match(r'^v?(andp|pand)', m) is not None
        out = []
        for i in range(w):
            lane = [x[i] for x in ins if i < len(x)]
            out.append(Z if anding and Z in lane else meet(*lane) if lane else D)
        result(out)
        return
    if m in ('pinsrd', 'pinsrq', 'vpinsrd', 'vpinsrq', 'pinsrw', 'vpinsrw', 'pinsrb', 'vpinsrb'):
        b = list(st.get(srcs[-1]) if m.startswith('v') else cur)
        sz = {'b': 1, 'w': 1, 'd': 1, 'q': 2}[m[-1]]
        idx = (imm or 0) * (2 if m[-1] == 'q' else 1) if m[-1] in 'dq' else 0
        for i in range(idx, idx + sz):
            if i < 4:
                b[i] = D
        result(b[:4])
        return
    # Anything else writing a vector register: taken as defined.
    result([D] * w)


INSN = re.compile(r'^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$')


def functions(path):
    out = subprocess.run(['objdump', '-d', '--no-show-raw-insn', '-C', '-w', path], capture_output=True, text=True,
                         check=True).stdout
    name, body = None, []
    for line in out.split('\n'):
        h = re.match(r'^([0-9a-f]+) <(.*)>:$', line)
        if h:
            if name:
                yield name, body
            name, body = h.group(2), []
            continue
        i = INSN.match(line)
        if i and name:
            addr = int(i.group(1), 16)
            mnem = i.group(2)
            rest = re.sub(r'\s+#.*$', '', i.group(3)).strip()
            rest = re.sub(r'\s+<.*$', '', rest)  # a jump's symbolic target
            if mnem in ('rep', 'repz', 'repnz', 'lock', 'notrack', 'bnd', 'data16', 'cs', 'ds'):
                parts = rest.split(None, 1)
                mnem, rest = (parts[0], parts[1] if len(parts) > 1 else '') if parts else (mnem, '')
            body.append((addr, mnem, split_ops(rest)))
    if name:
        yield name, body


def analyse(name, body):
    if not any(re.search(r'%[xyz]mm', ' '.join(o for o in ops)) for _, _, ops in body):
        return []
    index = {a: i for i, (a, _, _) in enumerate(body)}
    # Blocks start at the entry, at every jump target and after every jump.
    starts = {0}
    for i, (a, m, ops) in enumerate(body):
        if m.startswith('j') or m.startswith('ret'):
            if i + 1 < len(body):
                starts.add(i + 1)
            if m.startswith('j') and ops and re.match(r'^[0-9a-f]+$', ops[0]):
                t = int(ops[0], 16)
                if t in index:
                    starts.add(index[t])
    order = sorted(starts)
    block_of = {}
    for bi, s in enumerate(order):
        e = order[bi + 1] if bi + 1 < len(order) else len(body)
        block_of[s] = (s, e)
    states = {0: entry_state()}
    work = [0]
    findings = {}
    visits = 0
    while work and visits < 20000:
        visits += 1
        s = work.pop()
        st = states[s].copy()
        e = block_of[s][1]
        succ = []
        for i in range(s, e):
            a, m, ops = body[i]

            def report(why, a=a, m=m, ops=ops):
                findings[a] = f'{a:x}: {m} {",".join(ops)}'
            step(st, m, ops, report)
            if m.startswith('j'):
                if ops and re.match(r'^[0-9a-f]+$', ops[0]) and int(ops[0], 16) in index:
                    succ.append(index[int(ops[0], 16)])
                if m != 'jmp' and i + 1 < len(body):
                    succ.append(i + 1)
                break
            if m.startswith('ret') or m in ('ud2', 'hlt'):
                break
        else:
            if e < len(body):
                succ.append(e)
        for t in succ:
            if t not in block_of:
                continue
            if t not in states:
                states[t] = st.copy()
                work.append(t)
            elif states[t].merge(st):
                work.append(t)
    return [findings[k] for k in sorted(findings)]


def main():
    paths = [a for a in sys.argv[1:] if not a.startswith('--')]
    quiet = '--quiet' in sys.argv
    total = 0
    for path in paths:
        for name, body in functions(path):
            found = analyse(name, body)
            if found:
                total += len(found)
                print(f'{path}: {name}')
                if not quiet:
                    for f in found:
                        print('    ' + f)
    print(f'{total} instructions read stale lanes')
    sys.exit(1 if total else 0)


if __name__ == '__main__':
    main()
