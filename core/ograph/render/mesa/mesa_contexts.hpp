// The software renderer's contexts for buffers, printers and software
// windows: taken from a few kept spares before new ones are made, and
// given back to them. The renderer's library leaves about half a megabyte
// behind for every context that drew in feedback mode (vector output: PDF,
// EPS, printers) or ran a selection pass (picking) when it is destroyed,
// so a program that writes many files or picks in many windows would grow
// without end. Main thread only.
#pragma once

#include <GL/osmesa.h>

namespace jix {

// A context of format (OSMESA_RGBA, OSMESA_BGRA; 16-bit depth, 8-bit
// stencil, no accumulation buffer): a spare of that format when there is
// one, else a new one (null when the renderer refuses).
OSMesaContext mesa_context_take(GLenum format);

// Unbinds c when it is current and keeps it as a spare of format, or
// destroys it when enough spares are kept. Null is ignored.
void mesa_context_give_back(OSMesaContext c, GLenum format);

}  // namespace jix
