/*
 * Shaders of object graphics (JIXgrShader): a vertex and a fragment program
 * (as source text or file names), the output data type handed to the
 * device, and the uniform variables sent to the program when it is made
 * current. The uniform list holds JIXGRSHADER_VARIABLE nodes, searched and
 * freed with JIX_igShaderVarListFind and JIX_igShaderVarListFree.
 */
#ifndef JIX_EXPORT_OGSHADER_H
#define JIX_EXPORT_OGSHADER_H

JIX_BEGIN_DECLS

/* FLAGS bits of a shader. */
#define JIX_GR_SHADER_F_FORCE_FILTER 0x1 /* filter on the processor side */
#define JIX_GR_SHADER_F_CACHE_RESULT 0x2
#define JIX_GR_SHADER_F_PROGRAMS_CHANGED 0x1000 /* compiled programs must be rebuilt */
#define JIX_GR_SHADER_F_SERIAL_MOVED 0x2000     /* _SERIALNUM grew; cleared by its reader */

/* The JIXGRSHADER part of an instance (from JIXGRSHADER_TOP on). */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_STRING fragment_program_string;
  JIX_STRING fragment_program_filename; /* when not empty it replaces the string */
  JIX_LONG output_data_type;            /* 1..3 */
  JIX_STRING vertex_program_string;
  JIX_STRING vertex_program_filename; /* when not empty it replaces the string */
  JIX_HVID hviduniformlist;           /* pointer: the first uniform node; 0 none */
  JIX_LONG flags;                     /* JIX_GR_SHADER_F_* */
  JIX_ULONG serialnum;                /* change counter of uniforms and programs */
  JIX_LONG64 bottom;
} JIX_GR_SHADER_DATA;

/* The keyword record of INIT and SETPROPERTY; each value comes with its
   given flag. force_filter is read during INIT only. */
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG cache_result;
  int cache_result_given;
  JIX_LONG force_filter;
  int force_filter_given;
  JIX_STRING fragment_program_filename;
  int fragment_program_filename_given;
  JIX_STRING fragment_program_string;
  int fragment_program_string_given;
  JIX_LONG output_data_type;
  int output_data_type_given;
  JIX_STRING vertex_program_filename;
  int vertex_program_filename_given;
  JIX_STRING vertex_program_string;
  int vertex_program_string_given;
} JIX_GR_SHADER_KW;

/* The restore step: on a shader read back from a SAVE file (heap flag
   JIX_HV_STALE) marks the head of the uniform list private again and clears
   the restored mark; nothing otherwise. */
JIX_EXPORT void JIX_igShaderRestore(JIX_HEAPVAR *shader);
/* Applies the values given in kw (init nonzero: FORCE_FILTER too); any
   accepted value marks the programs changed. An OUTPUT_DATA_TYPE outside
   1..3 is reported (MSG_RET) and the old value kept. 1, or 0 when a value
   was refused. */
JIX_EXPORT int JIX_igShaderSetProperty(JIX_HEAPVAR *shader, const JIX_GR_SHADER_KW *kw, int init);

JIX_END_DECLS

#endif
