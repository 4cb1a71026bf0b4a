/*
 * Compiled routines: the routine record PROBLK with its code and data
 * segments, the routine symbols and COMMON blocks, and code emission.
 *
 * A routine's code is a byte code of one-byte opcodes with inline operands
 * (core/compiler/codegen/opcodes.def lists every opcode). Its data segment is
 * addressed backwards from data_end: the keyword table of the parameters at
 * the very end, the 24-byte symbol records below it. A symbol is named by its
 * symbol offset, the distance from data_end to the start of its record.
 */
#ifndef JIX_EXPORT_COMPILER_H
#define JIX_EXPORT_COMPILER_H

JIX_BEGIN_DECLS

/* ---- Routine record ------------------------------------------------------ */

#define JIX_PROBLK_F_FUNCTION 0x01
#define JIX_PROBLK_F_KEYWORDS 0x02 /* has keyword parameters */
#define JIX_PROBLK_F_COMPILING 0x04
#define JIX_PROBLK_F_EXTRA 0x08        /* _EXTRA */
#define JIX_PROBLK_F_OWN_SEGMENTS 0x10 /* code and data are allocations of their own */
#define JIX_PROBLK_F_METHOD 0x20
#define JIX_PROBLK_F_INIT_CLEANUP 0x40 /* INIT or CLEANUP method */
#define JIX_PROBLK_F_OBSOLETE 0x80     /* compiled from an obsolete file; COMPILE_OPT OBSOLETE */
#define JIX_PROBLK_F_PROFILE 0x100
#define JIX_PROBLK_F_REF_EXTRA 0x200 /* _REF_EXTRA */
#define JIX_PROBLK_F_HIDDEN 0x400
#define JIX_PROBLK_F_STRICTARR 0x800
#define JIX_PROBLK_F_DEFINT32 0x1000
#define JIX_PROBLK_F_STRICTARRSUBS 0x2000
#define JIX_PROBLK_F_LOGICAL_PREDICATE 0x4000
#define JIX_PROBLK_F_STATIC 0x8000
#define JIX_PROBLK_F_NOSAVE 0x10000

/* One compiled routine: $MAIN$, a procedure, a function or a method. */
typedef struct _jix_problk {
  JIX_IDENT *name;          /* CLASS::METHOD for methods */
  uint32_t flags;           /* JIX_PROBLK_F_* */
  UCHAR *code_block;        /* the allocation that holds the code segment */
  int32_t code_size;        /* bytes of that allocation */
  int32_t data_size;        /* bytes of a separate data allocation; 0: data at the end of code_block */
  UCHAR *code;              /* start of the code; a statement buffer while one statement is compiled */
  int32_t stmt_capacity;    /* room in that buffer; 0 otherwise */
  int32_t code_len;         /* bytes of code */
  int32_t saved_code_len;   /* the routine's code length while a statement is compiled into a buffer */
  int32_t n_vars;           /* frame slots in use */
  int32_t n_params;         /* the first slots */
  UCHAR *data_end;          /* end of the data segment */
  int32_t stack_depth;      /* deepest interpreter stack of the routine's code */
  int32_t stmt_stack_depth; /* the same for a statement compiled into a buffer */
  int32_t data_len;         /* bytes of the data segment in use */
  uint32_t sym_head;        /* symbol offset of the first symbol in name order; 0: none */
  uint32_t loop_chain;      /* code offset of the newest FOR-type instruction */
  int16_t n_loops;
  int32_t newest_srcline; /* code offset of the newest source-file marker; -1 when none */
  uint32_t free_syms;     /* symbol offset of the first free symbol record */
  uint64_t further;       /* cleared for compilation, tested when a routine is saved */
  uint64_t source_time;   /* modification time of the source file when saved; 0 unknown */
} PROBLK;

/* ---- Symbols and COMMON blocks ------------------------------------------ */

typedef struct _jix_common_block JIX_COMMON_BLOCK;

/* A symbol record of a routine's data segment. */
#define JIX_SYMBOL_NO_SLOT 0xFFFFFFFFu
typedef struct {
  JIX_IDENT *name;
  JIX_COMMON_BLOCK *common; /* the block of a COMMON variable, else null */
  uint32_t next;            /* symbol offset of the next symbol in name order; 0 ends */
  uint32_t slot;            /* byte offset (index x 24) in the frame or the block; JIX_SYMBOL_NO_SLOT */
} JIX_SYMBOL;

/* A COMMON block: one allocation, the header followed by its variables. */
struct _jix_common_block {
  JIX_IDENT *name;
  JIX_VARIABLE *vars; /* n_vars variables right after the header */
  PROBLK *definer;    /* a routine that binds the block's variables (cache), or null */
  int32_t n_vars;
  int32_t spare;
};

/* ---- Routine records (the pool, compile-time records, segments) --------- */

/* A zeroed permanent record from the pool; failure unwinds. */
JIX_EXPORT PROBLK *JIX_ProblkAlloc(void);
/* Frees the record's own segments and returns it to the pool. */
JIX_EXPORT void JIX_ProblkFree(PROBLK *routine);
/* A compile-time record: one allocation of the record and a code-and-data
   block of 16384 bytes (or n_params x 8 when larger). */
JIX_EXPORT PROBLK *JIX_ProgramDefNew(int n_params, int action, JIX_ERRSTATE *errstate);
/* Clears a routine for compilation; the record keeps its segments. */
JIX_EXPORT void JIX_RoutineReset(PROBLK *routine);
/* Session reset: every user routine but $MAIN$ is freed; $MAIN$ stays in
   UserProcedures. */
JIX_EXPORT void JIX_UserRoutinesFreeAll(void);
/* Gives the routine own code and data segments of code_size and data_size
   bytes (0: data at the end of the code), keeping code and data. 1, or 0
   after reporting with action and errstate. */
JIX_EXPORT int JIX_RoutineSegmentsResize(PROBLK *routine, int32_t code_size, int32_t data_size, const char *purpose,
                                         int action, JIX_ERRSTATE *errstate);
/* The routine of that name in tree (UserFunctions or UserProcedures),
   created empty and announced to the host when absent. */
JIX_EXPORT PROBLK *JIX_RoutineGetOrCreate(JIX_IDENT *name, JIX_RBTREE *tree);
/* Path of the file the routine was compiled from; null when it has no code
   or no source-file marker. */
JIX_EXPORT const char *JIX_RoutineSourceFile(PROBLK *routine);
/* The main program $MAIN$ (made at start-up). */
JIX_EXPORT PROBLK *JIX_MainProgram(void);

/* ---- Code ---------------------------------------------------------------- */

/* Appends one instruction to routine: copies copied bytes of insn (insn[0]
   is the opcode), advances the code by reserved bytes, after a line marker
   when a statement starts and after alignment padding. Returns the code
   offset of the instruction. "Program code area full." unwinds. */
JIX_EXPORT int32_t JIX_CodeEmit(const UCHAR *insn, int reserved, int copied, PROBLK *routine);
/* Number of stack values that count subscripts with the kind word use. */
JIX_EXPORT int JIX_SubscriptValueCount(int count, uint32_t kinds);

/* ---- Symbols and COMMON blocks ------------------------------------------ */

/* Symbol offset of name in routine, added unbound when absent and create is
   set; 0 when absent, or when the data segment cannot grow ("Program data
   area full.", unwinding when report is set). */
JIX_EXPORT uint32_t JIX_RoutineLookupVariable(JIX_IDENT *name, PROBLK *routine, int create, int report);
/* Gives an unbound symbol the routine's next frame slot. */
JIX_EXPORT void JIX_RoutineAllocVarSlot(uint32_t symbol, PROBLK *routine);

JIX_EXPORT JIX_COMMON_BLOCK *JIX_CommonBlockGet(JIX_IDENT *name, int count, int create);
JIX_EXPORT int JIX_CommonBlockDefiner(JIX_COMMON_BLOCK *block);
JIX_EXPORT void JIX_CommonBlockBindAll(JIX_COMMON_BLOCK *block);
JIX_EXPORT void JIX_CommonBlockVarNames(JIX_COMMON_BLOCK *block, JIX_IDENT **names);
JIX_EXPORT int JIX_CommonBlockVarIndex(JIX_COMMON_BLOCK *block, JIX_IDENT *name);
JIX_EXPORT void JIX_CommonBlockFreeAll(void);

/* ---- Interpreter and call frames ---------------------------------------- */
/* (interpreter section: the loop, frames and error traps) */

/* One call frame: the main level or an active routine. Frames live in frame
   blocks; a frame's variable slots follow its header. */
typedef struct _jix_frame {
  PROBLK *routine;           /* the routine being executed */
  JIX_VARIABLE *vars;        /* the first of n_vars slots, right after the header */
  struct _jix_frame *caller; /* null for the main level */
  JIX_VPTR *stack_base;      /* the frame's base in the interpreter stack */
  void *stack_block;         /* a stack block made for this frame, else null */
  void *block;               /* the frame block that holds the frame */
  int32_t n_vars;            /* slots in use */
  int32_t code_offset;       /* where this level compiles typed statements */
  UCHAR *resume;             /* where execution stopped; null: cannot be continued */
  UCHAR *stmt_start;         /* marker of the statement being executed */
  UCHAR *return_pc;          /* the caller's next instruction */
  uint64_t ioerror_target;   /* ON_IOERROR resume address; 0 when none */
  JIX_VPTR catch_var;        /* non-null while CATCH is established */
  UCHAR *catch_resume;       /* where CATCH resumes */
  int32_t catch_depth;       /* stack entries above the base at the CATCH */
  int32_t step_count;
  UCHAR typed;             /* running a statement typed at the prompt */
  UCHAR callback_boundary; /* entered through a call from native code */
  UCHAR return_request;
  UCHAR stop_on_return;
  UCHAR nested_first;            /* first frame of a nested interpreter activation */
  UCHAR on_error;                /* ON_ERROR setting 0-3 */
  UCHAR on_error_set;            /* ON_ERROR was called in this frame */
  UCHAR result_wanted;           /* a function call: the caller takes a value */
  const JIX_SYSFUN_DEF2 *sysrtn; /* the built-in routine this frame is executing */
  JIX_VPTR *args;                /* the variable bound to each parameter */
  int32_t n_args;
  int32_t n_alt;            /* entries of the alternate local store */
  JIX_VARIABLE *alt_locals; /* slots beyond n_vars ("frame alt local variable store") */
  size_t kw_depth;          /* keyword cleanup depth at entry */
  int32_t struct_level;     /* saved structure-reference level */
  int32_t return_depth;     /* the caller's stack entries above its base at the call */
  JIX_TMPVAR_NODE tmp_node; /* the frame's level of temporaries */
} JIX_FRAME;

/* A call of a user routine from native code. */
typedef struct {
  UCHAR is_function;
  int32_t argc;
  JIX_IDENT *name;
  PROBLK *routine; /* resolved on first use and cached */
  JIX_VPTR *argv;
  char *argk;      /* keyword block, null when all positional */
  JIX_VPTR result; /* a function's result; the caller owns it */
  void *user;      /* the caller's word */
} JIX_SYSPROC_CALL;

/* Runs compiled code in the current frame from code; interactive marks the
   frame as running a typed statement; callback_code, when given, is run
   instead as a call from native code. Returns where execution stopped. */
JIX_EXPORT UCHAR *interpreter(UCHAR *code, int interactive, UCHAR *callback_code);
JIX_EXPORT void JIX_InterpCallFromSysproc(JIX_SYSPROC_CALL *call);
/* Calls the routine of that name (upper case) from native code: with a
   result variable the function (or, with try_procedure set and no such
   function, the procedure, whose result is then the null value), without one
   the procedure; built-in and compiled routines alike, a compiled one
   compiled from its file on the path when needed. A function's value is
   copied into result. argk: one zero-terminated keyword name per argument
   (empty for positional ones, which come first) and a final zero, or null.
   reserved: 0. Errors are trapped: reported, then 0 is returned; 1 after a
   completed call. The arguments stay the caller's. */
JIX_EXPORT int JIX_CallRoutineByStringEx(const char *name, JIX_VPTR result, int argc, JIX_VPTR *argv, char *argk,
                                         int reserved, int try_procedure);
JIX_EXPORT JIX_FRAME *JIX_InterpFrameAtLevel(int level);
JIX_EXPORT void JIX_InterpUnwindTo(JIX_FRAME *frame);
JIX_EXPORT JIX_VPTR *JIX_InterpStackAlloc(JIX_FRAME *frame, int32_t entries, int action, int extra, int second);
JIX_EXPORT int JIX_InterpStackGrowBase(int32_t entries, int action);
JIX_EXPORT const JIX_SYSFUN_DEF2 *JIX_InterpCurrentSysrtn(void);
/* A system-variable operand of compiled code: while the flag byte at
   unresolved is set, the pointer-sized field at ref holds the variable's name
   (JIX_IDENT *); it is looked up, replaced in place by the record and the
   flag cleared. Returns the record; an unknown name is reported with
   "Not a legal system variable" by action and gives null. */
JIX_EXPORT struct _jix_sysvar *JIX_InterpResolveSysvar(UCHAR *unresolved, UCHAR *ref, int action);
/* Variable attributes named after a dot (LENGTH, NDIM, DIM, TNAME, TYPENAME,
   TYPECODE): whether id names one, and the attribute's value for v as a new
   temporary (null when id names none). */
JIX_EXPORT int JIX_InterpIsVarAttr(JIX_IDENT *id);
JIX_EXPORT JIX_VPTR JIX_InterpVarAttrValue(JIX_VPTR v, JIX_IDENT *id);
JIX_EXPORT JIX_FRAME *JIX_CurrentFrame(void);
JIX_EXPORT JIX_FRAME *JIX_MainFrame(void);
JIX_EXPORT JIX_VPTR JIX_FrameAltLocal(uint32_t slot_offset, JIX_FRAME *frame);
JIX_EXPORT void JIX_FrameResize(int32_t n_vars);
JIX_EXPORT void JIX_MainFrameAddPendingVars(void);
/* (end of interpreter section) */

/* ---- The executive (for hosts) ---------------------------------------- */

/* Mode 1 runs the interactive executive with the count strings as program
   files, then lines from the line-input callback, until the interpreter
   ends; mode 2 runs the count strings as statements and returns the code of
   !ERROR_STATE. */
#ifndef JIX_EXEC_INTERACTIVE
#define JIX_EXEC_INTERACTIVE 1
#define JIX_EXEC_STATEMENTS 2
#define JIX_EXEC_CALLBACK 3
#endif
JIX_EXPORT int JIX_Executive(int mode, int count, char **strings);
/* Bits of the interpreter's state: 0x1 the current frame has a resume
   position (stopped inside a routine), 0x2 waiting for a typed line, 0x4 the
   current frame has a caller, 0x8 events may be processed, 0x10 a main
   program is present. */
JIX_EXPORT int JIX_GetInterpreterState(void);

/* ---- Line input, recall buffer, journal and key definitions ------------- */

/* Reading a typed line. JIX_RlineInternal is the one entry point of the
   executive: it finishes the line read before (journal, recall buffer),
   then reads a new one through the host's read-line callback, or from
   standard input (the prompt written to standard output) when no host has
   registered one. The host's callback writes the line into the record that
   JIX_RlineHost returns and answers 1 (a line), 2 (process events: the
   line "WIDGET_PROCESS_EVENTS" is returned and the next read continues the
   same line) or 0 (end of input). */
#define JIX_RLINE_S_EVENTS 0x1    /* the last read asked for event processing */
#define JIX_RLINE_S_PENDING 0x2   /* a line was read and is not yet finished */
#define JIX_RLINE_S_NOSAVE 0x4    /* keep the line out of the recall buffer */
#define JIX_RLINE_S_NOJOURNAL 0x8 /* keep the line out of the journal */
#define JIX_RLINE_S_COMMENT 0x10  /* journal the line as a comment */
#define JIX_RLINE_MAX 32767

/* What the host's read-line callback reads and writes. */
typedef struct {
  const char *prompt; /* never null */
  int32_t prompt_len;
  int32_t flags;    /* the reader's flags */
  void *stream;     /* the terminal's C stream (stdin) */
  char *line;       /* the current line, zero-terminated: JIX_RLINE_MAX + 1 bytes */
  int32_t len;      /* its length: the host's text up to its NUL, set on answer 1 */
  int32_t capacity; /* most characters this read may deliver */
} JIX_RLINE_HOST;

JIX_EXPORT JIX_RLINE_HOST *JIX_RlineHost(void);
JIX_EXPORT char *JIX_RlineInternal(char *buffer, int size, JIX_STRING *str, const char *prompt, int flags);
JIX_EXPORT char *JIX_Rline(char *buffer, int size, int unit, void *fourth, int ignored, const char *prompt,
                           int flags);
JIX_EXPORT void JIX_RlineFinishLine(void);
JIX_EXPORT int JIX_RlineSetStdinOptions(int options);
JIX_EXPORT int *JIX_RlineGetState(void);

/* The journal: JIX_Logit writes text, JIX_JournalWriteComment the same as a
   comment; both do nothing while no journal is open. */
JIX_EXPORT void JIX_Logit(const char *text);
JIX_EXPORT void JIX_JournalWriteComment(const char *text);
/* The journal's logical unit, 0 when none is open. */
JIX_EXPORT int JIX_JournalUnit(void);

/* The command recall buffer: a ring of size slots; the slot before next
   holds the newest command. */
typedef struct {
  int32_t size;
  int32_t next;
  int32_t at_oldest;
  int32_t position;
  int32_t depth;
  JIX_STRING *slots;
} JIX_RBUF_STATE;

JIX_EXPORT int JIX_RbufAddCommand(const char *command);
JIX_EXPORT JIX_STRING *JIX_RbufRecall(int direction);
JIX_EXPORT int JIX_RbufReset(void);
JIX_EXPORT void JIX_RbufClear(void);
JIX_EXPORT JIX_STRING *JIX_RbufFind(int by_text, const char *text);
JIX_EXPORT JIX_RBUF_STATE *JIX_RbufGetState(void);
JIX_EXPORT char *JIX_RbufGetCurrentTimestamp(void);
JIX_EXPORT void JIX_Rbuf_Hide_Timestamp(JIX_STRING *str);
JIX_EXPORT void JIX_Rbuf_Unhide_Timestamp(JIX_STRING *str);
JIX_EXPORT void JIX_RbufList(int with_timestamps);
JIX_EXPORT JIX_VPTR JIX_RbufGetCommands(int with_timestamps);

/* Key definitions of the console line editor. */
#define JIX_KEYDEF_F_TERMINATE 1
#define JIX_KEYDEF_F_NOECHO 2
typedef struct {
  uint32_t flags; /* JIX_KEYDEF_F_* */
  int32_t action; /* -1 .. -22 */
  JIX_STRING name;
  JIX_STRING text; /* the definition text of action -17 */
} JIX_KEYDEF;

JIX_EXPORT JIX_KEYDEF *JIX_KeyDefByIndex(int index);
JIX_EXPORT JIX_KEYDEF *JIX_KeyDefByName(const char *name);
JIX_EXPORT JIX_KEYDEF *JIX_KeyDefByEscape(const char *sequence);
JIX_EXPORT void JIX_KeyDefsList(JIX_STRING *names, int count, int full);
/* (end of line input section) */

/* ---- Compilation driver and executive ----------------------------------- */

/* Runs the parser over the input installed for the current compilation and
   checks its labels: 1 when a unit was compiled, 0 or -1 otherwise. */
JIX_EXPORT int JIX_CompileRun(void);
/* Compiles text as one statement of the current frame's routine into buffer;
   *size holds the capacity on entry and the code size (a multiple of 8) on
   return. mode 1: a typed line (implied printing is tried); 2: a statement
   handed over. Returns buffer, or null when the statement did not compile. */
JIX_EXPORT UCHAR *JIX_CompileStatement(const char *text, UCHAR *buffer, int32_t *size, int mode);
/* Saves a compiled routine's compile-time record into UserProcedures or
   UserFunctions (an existing record of that name keeps its identity) and
   returns the saved record; the caller still frees the compile-time one. */
JIX_EXPORT PROBLK *JIX_RoutineSave(PROBLK *compiled);
/* Pushes a batch file for the executive to read; 1, or 0 after reporting. */
JIX_EXPORT int JIX_BatchFilePush(const char *name);
/* Memory for the current compilation ("compiler"; failure unwinds). */
JIX_EXPORT void *JIX_CompilerAlloc(size_t length);
/* Frees one block ("compiler 1"), or with null every block of the compilation ("compiler 2"). */
JIX_EXPORT void JIX_CompilerFree(void *block);
/* Concatenation-state records: one per open call argument list, counting open '['. */
JIX_EXPORT void JIX_ConcatStatePush(void);
JIX_EXPORT void JIX_ConcatStatePop(void);
/* True when every label used in the compilation is defined; reports each
   undefined one ("Label is undefined: %s."). */
JIX_EXPORT int JIX_CompileCheckLabels(void);
/* (end of compilation driver and executive) */

/* ---- Variable names and lookup by name ---------------------------------- */

/* The printable name of a variable for messages, in one of three buffers
   used in rotation (valid until three further names are formatted): a
   frame variable's or parameter's name, "X (BLOCK)" for a COMMON variable,
   a system variable's or heap variable's name, a description such as
   "<INT      (       5)>" for a temporary or constant, else "<No name>".
   frame null: the current frame. */
JIX_EXPORT char *JIX_VarName(JIX_VPTR v);
/* The next of the three name buffers (1129 bytes) used in rotation by the
   formatted names of variables and heap variables. */
JIX_EXPORT char *JIX_VarNameBuffer(void);
JIX_EXPORT char *JIX_VarNameInFrame(JIX_VPTR v, JIX_FRAME *frame);
/* The symbol of the frame's routine that designates v, or null. */
JIX_EXPORT JIX_SYMBOL *JIX_VarInfoSymbolFromVptr(JIX_VPTR v, JIX_FRAME *frame);
/* The variable a symbol designates in frame (created undefined in the
   frame's alternate store when needed). */
JIX_EXPORT JIX_VPTR JIX_VarInfoVptrFromSymbol(JIX_SYMBOL *symbol, JIX_FRAME *frame);
/* The main-level variable of that name, created when create is set ("Program
   data area full." unwinds); null when absent. JIX_GetVarAddr never creates. */
JIX_EXPORT JIX_VPTR JIX_GetVarAddr1(const char *name, int create);
JIX_EXPORT JIX_VPTR JIX_GetVarAddr(const char *name);
/* The same in the current frame's routine; null rather than a report. */
JIX_EXPORT JIX_VPTR JIX_FindNamedVariable(const char *name, int create);
/* (end of variable names section) */

/* ---- Debugger ------------------------------------------------------------ */

/* What a host learns of one breakpoint. */
typedef struct {
  const char *file;
  int32_t line;
  const char *routine;   /* "" when not placed */
  const char *condition; /* null when none */
  UCHAR once;
  UCHAR enabled;
  UCHAR wait_for_recompile;
  UCHAR placed;
  int32_t after;
} JIX_DEBUG_BREAKPOINT_INFO;

JIX_EXPORT int JIX_DebugSetBreakpoint(const char *file, int *line, int once, int after, const char *condition,
                                      int enabled, int wait_for_recompile);
JIX_EXPORT int JIX_DebugClearBreakpoint(const char *file, int line);
JIX_EXPORT void JIX_DebugClearAllBreakpoints(void);
JIX_EXPORT int JIX_DebugGetBreakpointInfo(const char *file, int line, JIX_DEBUG_BREAKPOINT_INFO *info);
JIX_EXPORT int JIX_DebugGetBreakpoints(int *position, const char *file, JIX_DEBUG_BREAKPOINT_INFO *info);
JIX_EXPORT int JIX_DebugIsLineCompiled(const char *file, int line);
JIX_EXPORT void JIX_DebugMoveBreakpoints(const char *file, int line, int delta);
JIX_EXPORT void JIX_DebugReplaceBreakpoints(PROBLK *routine);
/* The frame's source position; with a buffer the text "<file(line)>". */
JIX_EXPORT int JIX_DebugSourceFilePrint(JIX_FRAME *frame, char *buffer, int size, const char **file, int *line);
JIX_EXPORT int JIX_DebugGetStackDepth(int count_builtin);
JIX_EXPORT JIX_FRAME *JIX_DebugGetStack(void);
JIX_EXPORT JIX_FRAME *JIX_DebugGetStackMain(void);
JIX_EXPORT int JIX_RoutineDefinitionLookup(const char *name, const char **file, int *line);
JIX_EXPORT void JIX_DebugReportPosition(void);
JIX_EXPORT void JIX_DebugHelpBreakpoints(int argc, JIX_VPTR *argv);
/* The interpreter's protocol at a breakpoint marker of routine r at code
   offset: the condition statement of the breakpoint there, or null (pending:
   the result of a condition run is waiting; none: no breakpoint there); the
   end of a condition run; and the hit itself (nonzero: execution stops). */
JIX_EXPORT JIX_VPTR JIX_DebugBreakpointQuery(PROBLK *r, int32_t offset, int *pending, int *none);
JIX_EXPORT void JIX_DebugBreakpointConditionDone(PROBLK *r, int32_t offset);
JIX_EXPORT int JIX_DebugBreakpointHit(PROBLK *r, int32_t offset);

/* ---- HELP ---------------------------------------------------------------- */

/* Output flags of the HELP lines: JIX_TOUT_F_MORE pageable, 0x100 full precision. */
JIX_EXPORT void JIX_HelpVar(int flags, JIX_VPTR v, JIX_FRAME *frame, const char *pattern, const char *name,
                            const char *prefix);
JIX_EXPORT int JIX_HelpItem(int flags, int full_width, JIX_VPTR v, void *value, const char *prefix, int type_names);
JIX_EXPORT int JIX_HelpPrintString(int flags, int full_width, JIX_STRING *s);
/* flags: 1 all levels, 2 the traceback saved with the last error, 4 tell the host first. */
JIX_EXPORT void JIX_Traceback(const char *text, int flags);
JIX_EXPORT JIX_VPTR JIX_CallStackDescribe(int structure, int system, int main_first);
/* operation 0 start, 1 grow, 2 finish (returns the captured lines). */
JIX_EXPORT JIX_VPTR JIX_HelpOutputCapture(int operation);
JIX_EXPORT void JIX_HelpOutputFunction(int flags, char *text, int length);

/* Nonzero when text is a valid identifier of the language: a letter or "_",
   then letters, digits, "_" and "$", at most 1000 characters, no reserved
   word. */
JIX_EXPORT int JIX_GettokIsValidIdent(const char *text);

/* ---- Development-environment queries ---------------------------------- */

/* 1 with the source file (owned by the routine) and line of the compiled
   user function or procedure name (functions first), else 0. */
JIX_EXPORT int JIX_FindDefinition(const char *name, const char **file, int *line);
/* Visits the compiled user functions and procedures (system 0), then the
   built-in functions and procedures (system 1), each registry in name
   order; a 0 from the callback ends the walk of that registry only. */
typedef int (*JIX_MODULE_VISIT_CB)(JIX_IDENT *name, void *routine, int system);
JIX_EXPORT void JIX_TraverseModulesTree(JIX_MODULE_VISIT_CB callback);
/* 1 when the named built-in (system set) or user routine is profiled. */
JIX_EXPORT int JIX_IsModuleProfiled(const char *name, int system);
/* The file dialog (save set: for writing) owned by parent_window (0: none):
   the chosen path, valid until the next dialog, or null. */
JIX_EXPORT const char *JIX_GetFileName(int save, JIX_ULONG64 parent_window, const char *title, const char *file,
                                       const char *directory, const char *filter);
/* PRINTF, unit, text; nothing for unit -100 or a null text. */
JIX_EXPORT void JIX_PrintToFileUnit(int unit, const char *text);
/* The directories the path specification expands to under the rules of
   !PATH (owned by the path module, overwritten by the next expansion), or
   null with count 0. */
JIX_EXPORT JIX_STRING *JIX_ExpandPath(const char *spec, int *count);
/* The newest (at most 500) command lines of the recall buffer, newest
   first; the caller owns the array and its texts (JIX_StrDelete, JIX_MemFree). */
JIX_EXPORT JIX_STRING *JIX_GetCmdHistory(int *count);
/* Nonzero with the frame's source file and line when it has a position. */
JIX_EXPORT int JIX_GetSourceFilename(JIX_FRAME *frame, const char **file, int *line);
JIX_EXPORT JIX_FRAME *JIX_GetExecFrame(void);
JIX_EXPORT PROBLK *JIX_GetExecProc(void);
JIX_EXPORT PROBLK *JIX_GetMainProg(void);
/* The syntax class of the word in upper case (JIX_ChromaType); 0xFFFFFFFF
   when no memory was to be had. */
JIX_EXPORT unsigned JIX_FindRoutine(const char *word);
/* The application's top window: the first visible graphics window, graphics
   parent or top-level base, the active window first; 0 when none. */
JIX_EXPORT JIX_ULONG64 JIX_FindWindow(int unused);

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(PROBLK) == 120, "PROBLK is 120 bytes");
static_assert(sizeof(JIX_SYMBOL) == 24, "a symbol record is 24 bytes");
static_assert(sizeof(JIX_COMMON_BLOCK) == 32, "a COMMON block header is 32 bytes");
#endif

#endif /* JIX_EXPORT_COMPILER_H */
