// The software renderer's contexts for buffers, printers and software
// windows: taken from a few kept spares before new ones are made, and
// given back to them. The renderer's library leaves about half a megabyte
// behind for every context that drew in feedback mode (vector output: PDF,
// EPS, printers) or ran a selection pass (picking) when it is destroyed,
// so a program that writes many files or picks in many windows would grow
// without end. The library also keeps a frame buffer (colour and depth,
// 8 bytes a pixel) for every size a context was bound at, until the
// context is destroyed: a context is bound at one size for as long as it
// can, and a spare is taken for the size it was bound at. Main thread only.
#pragma once

#include <GL/osmesa.h>

#include "jix_export.h"

namespace jix {

// A context of format (OSMESA_RGBA, OSMESA_BGRA; 16-bit depth, 8-bit
// stencil, no accumulation buffer) to be bound at width x height: a spare
// of that format last bound at that size or never bound, else a new one
// (null when the renderer refuses).
OSMesaContext mesa_context_take(GLenum format, int width, int height);

// Unbinds c when it is current and keeps it as a spare of format, or
// destroys it when enough spares are kept. Null is ignored.
void mesa_context_give_back(OSMesaContext c, GLenum format);

// Binds c to the pixels of buffer at width x height (OSMesaMakeCurrent);
// true when the library accepted.
bool mesa_context_bind(OSMesaContext c, void *buffer, int width, int height);

// Whether the process can still map what the renderer takes to bind a
// context at width x height (colour, depth and stencil, and the copy it
// maps for reading), tried as one block; the library does not check its
// own allocations. Reports "Unable to allocate memory" as action says
// when it cannot.
bool mesa_room_for(int width, int height, int action, JIX_ERRSTATE *errstate);

// Whether the library can start in what is left of the address space
// (true once it made a context in this process): it does not check its
// own allocations at its start and fails inside. Reports "Unable to
// allocate memory" as action says when it cannot.
bool mesa_room_to_start(int action, JIX_ERRSTATE *errstate);

// The size c was last bound at; false when it never was.
bool mesa_context_bound_size(OSMesaContext c, int *width, int *height);

}  // namespace jix
