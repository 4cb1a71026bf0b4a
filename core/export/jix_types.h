/*
 * Shared records of the exported interface: the scalar types, the variable,
 * string and array descriptors, identifiers, error-state records, message
 * blocks, the built-in routine record and the host's start-up record.
 * Layouts are fixed: extension modules read these fields directly.
 */
#ifndef JIX_EXPORT_TYPES_H
#define JIX_EXPORT_TYPES_H

JIX_BEGIN_DECLS

/* A member union without a name, as C11 and C++ have them; a C99 client,
   which has none, reaches its members through the name given. The layout
   is the same either way. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define JIX_UNNAMED(name)
#else
#define JIX_UNNAMED(name) name
#endif

/* ---- Scalar types -------------------------------------------------------- */

typedef unsigned char UCHAR;
typedef int16_t JIX_INT;
typedef uint16_t JIX_UINT;
typedef int32_t JIX_LONG; /* the language's LONG is 32 bits everywhere */
typedef uint32_t JIX_ULONG;
typedef int64_t JIX_LONG64;
typedef uint64_t JIX_ULONG64;
typedef int64_t JIX_MEMINT; /* element counts, dimensions, byte lengths */
typedef uint64_t JIX_UMEMINT;
typedef int64_t JIX_FILEINT; /* file positions */
typedef intptr_t JIX_PTRINT;
typedef JIX_ULONG JIX_HVID; /* heap-variable identifier; 0 is the null one */

typedef struct {
  float r, i;
} JIX_COMPLEX;
typedef struct {
  double r, i;
} JIX_DCOMPLEX;

/* ---- Type codes ---------------------------------------------------------- */

#define JIX_TYP_UNDEF 0
#define JIX_TYP_BYTE 1
#define JIX_TYP_INT 2
#define JIX_TYP_LONG 3
#define JIX_TYP_FLOAT 4
#define JIX_TYP_DOUBLE 5
#define JIX_TYP_COMPLEX 6
#define JIX_TYP_STRING 7
#define JIX_TYP_STRUCT 8
#define JIX_TYP_DCOMPLEX 9
#define JIX_TYP_PTR 10
#define JIX_TYP_OBJREF 11
#define JIX_TYP_UINT 12
#define JIX_TYP_ULONG 13
#define JIX_TYP_LONG64 14
#define JIX_TYP_ULONG64 15
#define JIX_MAX_TYPE 15
#define JIX_NUM_TYPES 16

/* ---- Variable flags ------------------------------------------------------ */

#define JIX_VAR_READONLY 0x01
#define JIX_VAR_TEMP 0x02
#define JIX_VAR_ARRAY 0x04
#define JIX_VAR_FILE 0x08
#define JIX_VAR_DYNAMIC 0x10
#define JIX_VAR_STRUCT 0x20
#define JIX_VAR_NULL 0x40
#define JIX_VAR_BOOLEAN 0x80
/* A variable is not a scalar when any of these is set. */
#define JIX_VAR_NOSCALAR_MASK (JIX_VAR_ARRAY | JIX_VAR_FILE | JIX_VAR_STRUCT)

/* ---- Strings ------------------------------------------------------------- */

/* A string descriptor. stype nonzero: s is an owned block of the allocator.
   slen 0 is the empty string; s is then not read (writers store null). */
typedef struct {
  int32_t slen;
  int16_t stype;
  char *s;
} JIX_STRING;

/* ---- Identifiers --------------------------------------------------------- */

/* An interned name. Names are compared and used as keys by the record's
   address; records live for the whole process. */
typedef struct _jix_ident {
  struct _jix_ident *hash; /* next record of the same hash chain */
  char *name;              /* zero-terminated text */
  int32_t len;
} JIX_IDENT;

/* ---- Arrays -------------------------------------------------------------- */

#define JIX_MAX_ARRAY_DIM 8

#define JIX_ARR_FILE 0x01
#define JIX_ARR_IMPORTED 0x02
#define JIX_ARR_PACKED 0x04
#define JIX_ARR_FILE_OFFSET 0x08
#define JIX_ARR_SHM 0x10
#define JIX_ARR_CB_USERDATA 0x20

/* The guard word that ends every array header and follows the data of an
   array made with its variable: the bytes "DRRADRRA" in memory order. */
#define JIX_ARRAY_GUARD 0x4152524441525244ULL
/* Bytes of the array header; the data of a non-imported array follows it. */
#define JIX_ARRAY_HEADER_LENGTH 128

typedef struct _jix_errstate JIX_ERRSTATE;

/* Standard form of the free callback of an imported array: releases data and
   clears *ok when it fails. */
typedef void (*JIX_ARRAY_FREE_CB)(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate);
/* Form used when JIX_ARR_CB_USERDATA is set: called with the offset word. */
typedef void (*JIX_ARRAY_FREE_CB_USERDATA)(UCHAR *data, JIX_FILEINT userdata);

typedef struct {
  JIX_MEMINT elt_len;                /* bytes per element */
  JIX_MEMINT arr_len;                /* bytes of data */
  JIX_MEMINT n_elts;                 /* number of elements */
  UCHAR *data;                       /* the elements; the file offset for a file variable */
  UCHAR n_dim;                       /* 1 to 8 */
  UCHAR flags;                       /* JIX_ARR_* */
  int16_t file_unit;                 /* logical unit of a file variable */
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM]; /* entries past n_dim are 1 */
  JIX_ARRAY_FREE_CB free_cb;
  JIX_FILEINT offset; /* file offset, or the free callback's user word */
  JIX_ULONG64 guard;  /* JIX_ARRAY_GUARD */
} JIX_ARRAY;

/* ---- Variables ----------------------------------------------------------- */

typedef struct _jix_struct_def JIX_STRUCT_DEF;
typedef JIX_STRUCT_DEF *JIX_SREF_SDEF;

typedef struct {
  JIX_ARRAY *arr;
  JIX_STRUCT_DEF *sdef;
} JIX_SREF;

typedef union {
  UCHAR c;
  JIX_INT i;
  JIX_UINT ui;
  JIX_LONG l;
  JIX_ULONG ul;
  JIX_LONG64 l64;
  JIX_ULONG64 ul64;
  float f;
  double d;
  JIX_COMPLEX cmp;
  JIX_DCOMPLEX dcmp;
  JIX_STRING str;
  JIX_ARRAY *arr;
  JIX_SREF s;
  JIX_HVID hvid;
  JIX_MEMINT memint;
  JIX_FILEINT fileint;
  JIX_PTRINT ptrint;
} JIX_ALLTYPES;

typedef struct {
  UCHAR type;   /* JIX_TYP_* */
  UCHAR flags;  /* JIX_VAR_* */
  UCHAR flags2; /* owned by the interpreter and the call-frame code */
  JIX_ALLTYPES value;
} JIX_VARIABLE;
typedef JIX_VARIABLE *JIX_VPTR;

/* A temporary: a variable with the links of its pool list and level. */
typedef struct _jix_tmpvar_node {
  JIX_VARIABLE var;
  struct _jix_tmpvar_node *next;
  struct _jix_tmpvar_node *prev;
} JIX_TMPVAR_NODE;

/* ---- Messages ------------------------------------------------------------ */

/* Message actions: the low 16 bits of an action word. */
#define MSG_RET 0
#define MSG_EXIT 1
#define MSG_LONGJMP 2
#define MSG_IO_LONGJMP 3
#define MSG_INFO 4
#define MSG_SUPPRESS 7
#define MSG_ACTION_MASK 0xFFFF

/* Attribute bits above the action. */
#define MSG_ATTR_NOPRINT 0x10000
#define MSG_ATTR_MORE 0x20000
#define MSG_ATTR_NOPREFIX 0x40000
#define MSG_ATTR_QUIET 0x80000
#define MSG_ATTR_BELL 0x200000
#define MSG_ATTR_SYS 0x400000
#define MSG_ATTR_NOMUTEX 0x800000

/* System-error kinds. */
#define JIX_MSG_SYSCODE_NONE 0
#define JIX_MSG_SYSCODE_ERRNO 1
#define JIX_MSG_SYSCODE_WIN 2
#define JIX_MSG_SYSCODE_WINSOCK 3

#define JIX_MSG_TEXT_LEN 2048
#define JIX_MSG_SYSTEXT_LEN 512

/* One message definition of a block. */
typedef struct {
  char *name;   /* upper case; JIX_M_... in the core block */
  char *format; /* printf-style text with the %N, %Fs, %M and %F conventions */
} JIX_MSG_ENTRY;

/* A message block. Entry i has block code -i and global code -(base + i). */
typedef struct _jix_mblk {
  JIX_IDENT *name;
  int32_t base;
  JIX_MSG_ENTRY *entries;
  JIX_MEMINT n_entries;
  int32_t user; /* 1: defined by DEFINE_MSGBLK; entries owned by the block */
} JIX_MBLK;
typedef JIX_MBLK *JIX_MSG_BLOCK;

/* An error caught into a record, to be reported later or not at all. */
struct _jix_errstate {
  uint32_t action; /* action and attributes as formatted */
  JIX_MBLK *block;
  int32_t code;          /* block code */
  int32_t global_code;   /* 0: the record holds no error */
  int32_t sys_code_type; /* JIX_MSG_SYSCODE_* */
  int32_t sys_code;
  char msg[JIX_MSG_TEXT_LEN];
  char sys_msg[JIX_MSG_SYSTEXT_LEN];
};

/* ---- Memory pools -------------------------------------------------------- */

/* A free list of fixed-size records carved from permanent memory. */
typedef struct {
  JIX_MEMINT n_nodes; /* nodes ever added */
  void *free_list;    /* head of the free list; a free node's first 8 bytes link on */
} JIX_LINKNODE_POOL;

/* ---- Thread-pool settings ------------------------------------------------ */

/* The per-call settings of the thread pool, filled by JIX_TPoolKWProcess or
   directly by a keyword table's TPOOL_NOTHREAD, TPOOL_MIN_ELTS and
   TPOOL_MAX_ELTS entries (each "given" word is the entry's specified word). */
typedef struct {
  int nothread_given;
  int min_elts_given;
  int max_elts_given;
  int nothread;
  JIX_MEMINT min_elts;
  JIX_MEMINT max_elts;
} JIX_TPOOL_KW;

/* ---- Built-in routines --------------------------------------------------- */

/* Positional arguments as variable pointers; argk is the keyword block of a
   routine that accepts keywords. */
typedef JIX_VPTR (*JIX_SYSRTN_FUN)(int argc, JIX_VPTR argv[], char *argk);
typedef void (*JIX_SYSRTN_PRO)(int argc, JIX_VPTR argv[], char *argk);
typedef void (*JIX_SYSRTN_GENERIC)(void);

#define JIX_SYSFUN_DEF_F_OBSOLETE 0x1
#define JIX_SYSFUN_DEF_F_KEYWORDS 0x2
#define JIX_SYSFUN_DEF_F_DLM_STUB 0x8
#define JIX_SYSFUN_DEF_F_PROFILE 0x10
#define JIX_SYSFUN_DEF_F_METHOD 0x20
#define JIX_SYSFUN_DEF_F_CORE 0x80
#define JIX_SYSFUN_DEF_F_STUB_RECORD 0x100
#define JIX_SYSFUN_DEF_F_NOPROFILE 0x200
#define JIX_SYSFUN_DEF_F_STATIC 0x400
#define JIX_SYSFUN_UNLIMITED 65535

typedef struct {
  JIX_SYSRTN_GENERIC funct_addr; /* what the interpreter calls */
  char *name;                    /* upper case; CLASS::METHOD for methods */
  uint16_t arg_min;
  uint16_t arg_max;
  uint32_t flags;
  JIX_SYSRTN_GENERIC real_addr; /* set while a stub stands in funct_addr */
} JIX_SYSFUN_DEF2;

/* The older 24-byte registration record of JIX_AddSystemRoutine. */
#define JIX_SYSFUN_DEF_KEYWORDS_BIT 0x80
typedef struct {
  JIX_SYSRTN_GENERIC funct_addr;
  char *name;
  UCHAR arg_min; /* bit 0x80: accepts keywords */
  UCHAR arg_max;
  UCHAR flags;
  UCHAR spare[5];
} JIX_SYSFUN_DEF;

/* ---- Host start-up record ------------------------------------------------ */

typedef struct {
  uint32_t options;
  int argc;
  char **argv;
  void *hwnd; /* the host's main window */
} JIX_HOST_INIT;

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(JIX_STRING) == 16, "JIX_STRING is 16 bytes");
static_assert(sizeof(JIX_VARIABLE) == 24, "JIX_VARIABLE is 24 bytes");
static_assert(sizeof(JIX_ALLTYPES) == 16, "the variable value is 16 bytes");
static_assert(sizeof(JIX_ARRAY) == JIX_ARRAY_HEADER_LENGTH, "array header is 128 bytes");
static_assert(offsetof(JIX_ARRAY, guard) == JIX_ARRAY_HEADER_LENGTH - 8, "guard ends the header");
static_assert(sizeof(JIX_SYSFUN_DEF2) == 32, "JIX_SYSFUN_DEF2 is 32 bytes");
static_assert(sizeof(JIX_SYSFUN_DEF) == 24, "JIX_SYSFUN_DEF is 24 bytes");
static_assert(sizeof(JIX_MSG_ENTRY) == 16, "JIX_MSG_ENTRY is 16 bytes");
static_assert(sizeof(JIX_MBLK) == 40, "JIX_MBLK is 40 bytes");
static_assert(sizeof(JIX_ERRSTATE) == 2592, "JIX_ERRSTATE is 2592 bytes");
static_assert(sizeof(JIX_TMPVAR_NODE) == 40, "a temporary node is a variable and two links");
#endif

#endif /* JIX_EXPORT_TYPES_H */
