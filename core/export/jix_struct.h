/*
 * Structures: the structure definition record with its tags, the tag list
 * from which definitions are made, the registry of named structures, values
 * of structure type, structure references, copying, clearing and comparing
 * structure data, and the structures that the core defines at start-up.
 *
 * Layout: each tag starts at the next multiple of its type's natural
 * alignment and the element length is rounded up to the largest alignment of
 * any tag; every record exposed as a structure follows this rule.
 */
#ifndef JIX_EXPORT_STRUCT_H
#define JIX_EXPORT_STRUCT_H

JIX_BEGIN_DECLS

/* The class record of objects (jix_heap.h); declared here, once. */
typedef struct _jix_obj_def JIX_OBJ_DEF;

/* Definition flags. */
#define JIX_STRUCT_F_STUB 0x04         /* a module structure stub, not a definition */
#define JIX_STRUCT_F_INSTANTIATED 0x08 /* a value of it has been made */
#define JIX_STRUCT_F_HIDDEN 0x10       /* not listed by HELP */
#define JIX_STRUCT_F_PERMANENT 0x20    /* start-up definition in permanent memory */
#define JIX_STRUCT_F_MODULE 0x40       /* replaced a module stub */
#define JIX_STRUCT_F_NEVER_FREE 0x80   /* never released, even when anonymous */

/* Name flag of JIX_MakeStructInternal: a permanent definition. */
#define JIX_STRUCT_NAME_F_PERMANENT JIX_STRUCT_F_PERMANENT

/* One tag: its name, byte offset in the element and a template that
   describes it (for an array or structure tag value.arr points to a
   descriptor with null data, and a structure tag has value.s.sdef). */
typedef struct {
  JIX_IDENT *id;
  JIX_MEMINT offset;
  JIX_VARIABLE var;
} JIX_STRUCT_TAG;

/* A definition: this header, then the tags, then one array descriptor for
   each array or structure tag, in one allocation. */
struct _jix_struct_def {
  JIX_IDENT *id;       /* null for an anonymous structure */
  UCHAR flags;         /* JIX_STRUCT_F_* */
  UCHAR contains_refs; /* some tag at any depth is STRING, PTR or OBJREF */
  int32_t ntags;
  JIX_MEMINT length;      /* bytes of one element, padding included */
  JIX_MEMINT data_length; /* sum of the tags' sizes without padding */
  int32_t rcount;         /* users of an anonymous definition */
  JIX_OBJ_DEF *object;    /* the class when the structure is a class */
  JIX_ARRAY *desc_block;  /* descriptors of a definition filled from values */
  JIX_STRUCT_TAG tags[1]; /* ntags entries */
};

/* Input of JIX_MakeStruct: a list ending at an entry whose name is null. */
#define JIX_STRUCT_TYPE_BOOLEAN 129
#define JIX_STRUCT_TAG_F_INHERITS 0x1
typedef struct {
  char *name;        /* upper case */
  JIX_MEMINT *dims;  /* null: scalar; else the count followed by the dimensions */
  void *type;        /* type code below 256 (129 BOOLEAN), a JIX_STRUCT_DEF *,
                        or 0: the structure named like the entry (written back) */
  JIX_ULONG64 flags; /* JIX_STRUCT_TAG_F_* */
} JIX_STRUCT_TAG_DEF;

/* A module structure stub in the registry: begins like a definition. */
typedef struct {
  JIX_IDENT *id;
  UCHAR flags; /* holds JIX_STRUCT_F_STUB */
  UCHAR spare[7];
  void *module; /* the module that declares the structure */
} JIX_STRUCT_STUB;

/* ---- Definitions ----------------------------------------------------------- */

JIX_EXPORT JIX_STRUCT_DEF *JIX_MakeStructInternal(const char *name, int name_flags, JIX_STRUCT_TAG_DEF *tags,
                                                  int action);
JIX_EXPORT JIX_STRUCT_DEF *JIX_MakeStruct(const char *name, JIX_STRUCT_TAG_DEF *tags);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructGetNamedDefByStr(const char *name);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefFind(JIX_IDENT *name);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefFindOrDefine(JIX_IDENT *name);
JIX_EXPORT int JIX_StructDefIsAvailable(const char *name);
JIX_EXPORT JIX_MEMINT JIX_StructDefLayout(JIX_STRUCT_DEF *sdef, int place);
JIX_EXPORT int JIX_StructDefEqual(JIX_STRUCT_DEF *a, JIX_STRUCT_DEF *b);
JIX_EXPORT int JIX_StructDefRelease(JIX_STRUCT_DEF *sdef, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_StructResetSession(int kind);
JIX_EXPORT JIX_STRUCT_STUB *JIX_StructStubAlloc(int action);
JIX_EXPORT void JIX_StructStubFree(JIX_STRUCT_STUB *stub);

/* ---- Tags -------------------------------------------------------------------- */

JIX_EXPORT JIX_IDENT *JIX_StructTagIdentHash(const char *name);
JIX_EXPORT JIX_MEMINT JIX_StructTagInfoByID(JIX_STRUCT_DEF *sdef, JIX_IDENT *id, int action, JIX_VPTR *tag_template);
JIX_EXPORT JIX_MEMINT JIX_StructTagInfoByName(JIX_STRUCT_DEF *sdef, const char *name, int action,
                                              JIX_VPTR *tag_template);
JIX_EXPORT JIX_MEMINT JIX_StructTagInfoByIndex(JIX_STRUCT_DEF *sdef, int index, int action, JIX_VPTR *tag_template);
JIX_EXPORT char *JIX_StructTagNameByIndex(JIX_STRUCT_DEF *sdef, int index, int action, char **struct_name);
JIX_EXPORT int JIX_StructNumTags(JIX_STRUCT_DEF *sdef);
JIX_EXPORT void *JIX_StructGetTagAddress(JIX_VPTR sv, const char *name, int type, JIX_MEMINT min_elts,
                                         JIX_ARRAY **desc);
/* The first of list[first..end-1] whose text equals id's over the shorter
   length; -1 when none does. */
JIX_EXPORT int JIX_IdentFindAbbrev(JIX_IDENT *id, JIX_IDENT **list, int first, int end);
/* The index of the first repeated identifier of list[0..n-1], or 0. */
JIX_EXPORT int JIX_IdentListFindDuplicate(JIX_IDENT **list, int n);

/* ---- Values -------------------------------------------------------------------- */

JIX_EXPORT char *JIX_MakeTempStruct(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out, int zero);
JIX_EXPORT char *JIX_MakeTempStructVector(JIX_STRUCT_DEF *sdef, JIX_MEMINT n, JIX_VPTR *out, int zero);
JIX_EXPORT char *JIX_MakeTempStructErrstate(JIX_STRUCT_DEF *sdef, int n_dim, JIX_MEMINT *dim, JIX_VPTR *out,
                                            int zero, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT char *JIX_MakeTempStructVectorErrstate(JIX_STRUCT_DEF *sdef, JIX_MEMINT n, JIX_VPTR *out, int zero,
                                                  int action, JIX_ERRSTATE *errstate);
/* values points at the last of n value pointers; tags (null: none given)
   name them in order. */
JIX_EXPORT JIX_VPTR JIX_StructCreateFromValues(JIX_VPTR *values, int n, JIX_IDENT *name, JIX_IDENT **tags,
                                               int free_from, int may_define, int fill);
/* The structure expression: values is the stack top, items the tag names
   (the identifier pointer (JIX_IDENT *) 1 for INHERITS), n_positional the
   values of the positional form. */
JIX_EXPORT JIX_VPTR JIX_StructBuild(JIX_VPTR *values, int n_items, JIX_IDENT *name, int is_class, JIX_IDENT **items,
                                    int n_positional);
/* copies consecutive copies of src's whole data at dst, each with its own
   strings and references. */
JIX_EXPORT void JIX_StructReplicate(JIX_VPTR src, UCHAR *dst, JIX_MEMINT copies, JIX_TPOOL_KW *settings);

/* ---- Structure references ------------------------------------------------------ */

/* A variable followed by tag steps with subscripts (s.a, s[3].b[1:4].c):
   begin on the base, one call per tag step, then a fetch, a store or an
   increment. Begins a reference on base with its subscripts (n, kinds, top:
   the stack's topmost subscript value); data, when not null, is the address
   of the base's first element. *used receives the stack values used. */
JIX_EXPORT void JIX_StructRefBegin(JIX_VPTR base, int n, uint32_t kinds, UCHAR *data, JIX_VPTR *top, int *used,
                                   int store_error);
/* One tag step by name (tag) or by index (tag null: the index value lies on
   the stack below the step's subscripts). */
JIX_EXPORT void JIX_StructRefTag(JIX_IDENT *tag, int n, uint32_t kinds, JIX_VPTR *top, int *used);
/* The selected value as a new temporary. */
JIX_EXPORT JIX_VPTR JIX_StructRefFetch(int free_base, int pop);
/* Stores value into the selected elements. */
JIX_EXPORT void JIX_StructRefStore(JIX_VPTR value, int pop);
/* ++ (up nonzero) or -- on the selected elements. */
JIX_EXPORT void JIX_StructRefIncrement(int pop, int up);
/* The value of one tag of a structure variable, as a new temporary. */
JIX_EXPORT JIX_VPTR JIX_StructGetTagValue(JIX_VPTR sv, JIX_IDENT *tag);

/* ---- Structure data -------------------------------------------------------------- */

JIX_EXPORT int JIX_StructFreeStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n, int action,
                                     JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_StructDupStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);
JIX_EXPORT void JIX_StructHeapIncrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);
JIX_EXPORT void JIX_StructHeapDecrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n);
JIX_EXPORT void JIX_StructAssignElement(JIX_VPTR dst, JIX_VPTR src, UCHAR *dst_addr, UCHAR *src_addr);
JIX_EXPORT void JIX_DataCopyReplace(void *dst, void *src, JIX_VPTR type_var, JIX_MEMINT n);
/* Copies src into dst tag by tag, matching tags by name and converting where
   the types differ; name names the source in messages, which are given with
   action (verbose ones only with verbose). Without no_zero the destination
   is cleared first. */
JIX_EXPORT void JIX_StructAssignRelaxed(JIX_VPTR src, JIX_VPTR dst, const char *name, int must_be_named, int no_zero,
                                        int verbose, int action);
/* One element pair of the relaxed assignment; src_is_temp lets strings move. */
JIX_EXPORT void JIX_StructAssignRelaxedElement(JIX_STRUCT_DEF *src_def, UCHAR *src, JIX_STRUCT_DEF *dst_def,
                                               UCHAR *dst, const char *name, int no_zero, int verbose, int action,
                                               int src_is_temp);

/* ---- Start-up definitions ---------------------------------------------------------- */

JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefCONTOUR_PATH_STRUCTURE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefCONTOUR_DBL_PATH_STRUCTURE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefFILE_INFO(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_HASHTABLEENTRY(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_CONTAINER_NODE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefFSTAT(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefFSTAT64(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_MEMORY(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_MEMORY64(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_SAVEFILE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_SAVEFILE_CONTENTS(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_SIZE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_SIZE64(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIX_TRACEBACK(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefMACHAR(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefDMACHAR(void);

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(JIX_STRUCT_TAG) == 40, "a structure tag is 40 bytes");
static_assert(offsetof(JIX_STRUCT_DEF, tags) == 56, "the definition header is 56 bytes");
static_assert(sizeof(JIX_STRUCT_TAG_DEF) == 32, "a tag definition is 32 bytes");
static_assert(sizeof(JIX_STRUCT_STUB) == 24, "a structure stub is 24 bytes");
#endif

#endif /* JIX_EXPORT_STRUCT_H */
