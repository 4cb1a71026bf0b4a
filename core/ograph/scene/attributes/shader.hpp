// JIXgrShader: a programmable-shading program pair, its output data type
// and its uniform variables (shader.cpp); activation through the
// destination's Device Services and graphics cache (shader_activate.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

using GrShaderView = JIX_GR_SHADER_DATA;

// The shader part of an object's heap variable (the class is not checked).
GrShaderView *gr_shader_part(JIX_HEAPVAR *obj);
// The shader part of a live JIXgrShader, or null.
GrShaderView *gr_shader_of(JIX_HVID id);
// The shader for a method: argv's object, restored first when it carries
// the restored mark.
JIX_HEAPVAR *gr_shader_self(JIX_VPTR self);

// Methods (argv[0] is the shader).
JIX_VPTR gr_shader_init(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_setuniformvariable(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_getuniformvariable(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_shader_filter(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_shader_activate(int argc, JIX_VPTR argv[], char *argk);
void gr_shader_deactivate(int argc, JIX_VPTR argv[], char *argk);

// Destroys the shader's compiled programs in every destination.
void gr_shader_forget_programs(JIX_HVID shader);

}  // namespace jix

// The exported services are declared in export/jix_ogshader.h.
