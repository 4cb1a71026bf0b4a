/*
 * Services of the subsystems around the runtime core that hosts and modules
 * reach: host callbacks, preferences given on the command line, and the
 * exit-handler list that runs at shutdown.
 */
#ifndef JIX_EXPORT_SERVICES_H
#define JIX_EXPORT_SERVICES_H

JIX_BEGIN_DECLS

/* ---- Host callbacks ------------------------------------------------------ */

/* A host registers the functions it wants called; each JIX_UicbReg* stores
   one (null unregisters) and returns the one it replaces. Until a slot is
   set the core does without it: the call does nothing, or gives the answer
   noted in core/host/uicb.hpp. */
typedef void (*JIX_UICB_BMLNOTIFY)(int code, const char *text1, const char *text2);
typedef void (*JIX_UICB_BREAKPOINTMOVED)(const char *file, int requested_line, int used_line);
typedef void (*JIX_UICB_COMPILEROPENFILE)(const char *path);
typedef void (*JIX_UICB_DEATHHINT)(int flag);
typedef void (*JIX_UICB_DEBUGSEND)(const char *file, int line, const char *routine);
typedef void (*JIX_UICB_DELVAR)(const char *name);
typedef void (*JIX_UICB_EXECUTIVEEXIT)(int flag);
typedef void (*JIX_UICB_EXITDONE)(int status);
typedef void *(*JIX_UICB_GETAPPWINDOW)(void);
typedef int (*JIX_UICB_GETKBRD)(int wait, int flag);
typedef void (*JIX_UICB_HELPTOPIC)(const char *topic);
typedef void (*JIX_UICB_INITTEXTDONE)(void);
/* The routine JIXNOTIFY's identifier and its two values (either may be null);
   the host may change the values in place. */
typedef JIX_MEMINT (*JIX_UICB_JIXNOTIFY)(const char *name, JIX_VARIABLE *value1, JIX_VARIABLE *value2);
typedef void (*JIX_UICB_MODALMSG)(const char *title, const char *text, int flag1, int flag2);
typedef void (*JIX_UICB_NEWJIXROUTINE)(JIX_IDENT *name, int flag, int is_function);
typedef void (*JIX_UICB_OPENFILE)(const char *path, int flag);
typedef void (*JIX_UICB_PATHCHANGE)(JIX_STRING *path);
typedef void (*JIX_UICB_PROMPTCHANGE)(JIX_STRING *prompt);
typedef int (*JIX_UICB_RESETSESSIONDIALOG)(void);
typedef void (*JIX_UICB_RESETSESSIONDONE)(void);
typedef void (*JIX_UICB_RINGBELL)(void);
typedef void (*JIX_UICB_RLINEDISPLAYFKEYS)(int argc, JIX_VPTR *argv, int all_keys);
typedef int (*JIX_UICB_RLINEFROMKBRD)(int continuation, int flags);
typedef void (*JIX_UICB_RLINEINTERRUPTWARN)(void);
typedef void (*JIX_UICB_RUNTIMEERROR)(const char *text);
typedef void (*JIX_UICB_SENDINPUTMESSAGE)(unsigned message, JIX_MEMINT param1, JIX_MEMINT param2);
typedef void (*JIX_UICB_SETFOREGROUNDWINDOW)(void *window);
typedef void (*JIX_UICB_SHOWBREAKPOINT)(const char *file, int line, int code);
typedef int (*JIX_UICB_SHOWCOMPILEERR)(const char *file, int line, int column, int flag);
typedef int (*JIX_UICB_TOUTMOREQUERY)(void);
typedef void (*JIX_UICB_UPDATEBREAKPOINTS)(void);
typedef void (*JIX_UICB_UPDATELOG)(int flag); /* 0 before, 1 after a transfer */
typedef void (*JIX_UICB_VARIABLESCHANGED)(void);
typedef void (*JIX_UICB_WDEMACROCHANGE)(void);
typedef void (*JIX_UICB_WIDGETPROCEVCBISSUED)(void);
typedef void (*JIX_UICB_WORKINGDIRCHANGE)(const char *dir);
typedef void (*JIX_UICB_YIELD)(int flags); /* 1: process pending window messages */

JIX_EXPORT JIX_UICB_BMLNOTIFY JIX_UicbRegBMLNotify(JIX_UICB_BMLNOTIFY cb);
JIX_EXPORT JIX_UICB_BREAKPOINTMOVED JIX_UicbRegBreakpointMoved(JIX_UICB_BREAKPOINTMOVED cb);
JIX_EXPORT JIX_UICB_COMPILEROPENFILE JIX_UicbRegCompilerOpenFile(JIX_UICB_COMPILEROPENFILE cb);
JIX_EXPORT JIX_UICB_DEATHHINT JIX_UicbRegDeathHint(JIX_UICB_DEATHHINT cb);
JIX_EXPORT JIX_UICB_DEBUGSEND JIX_UicbRegDebugSend(JIX_UICB_DEBUGSEND cb);
JIX_EXPORT JIX_UICB_DELVAR JIX_UicbRegDelvar(JIX_UICB_DELVAR cb);
JIX_EXPORT JIX_UICB_EXECUTIVEEXIT JIX_UicbRegExecutiveExit(JIX_UICB_EXECUTIVEEXIT cb);
JIX_EXPORT JIX_UICB_EXITDONE JIX_UicbRegExitDone(JIX_UICB_EXITDONE cb);
JIX_EXPORT JIX_UICB_GETAPPWINDOW JIX_UicbRegGetAppWindow(JIX_UICB_GETAPPWINDOW cb);
JIX_EXPORT JIX_UICB_GETKBRD JIX_UicbRegGetKbrd(JIX_UICB_GETKBRD cb);
JIX_EXPORT JIX_UICB_HELPTOPIC JIX_UicbRegHelpTopic(JIX_UICB_HELPTOPIC cb);
JIX_EXPORT JIX_UICB_INITTEXTDONE JIX_UicbRegInitTextDone(JIX_UICB_INITTEXTDONE cb);
JIX_EXPORT JIX_UICB_JIXNOTIFY JIX_UicbRegJIXNotify(JIX_UICB_JIXNOTIFY cb);
JIX_EXPORT JIX_UICB_MODALMSG JIX_UicbRegModalMsg(JIX_UICB_MODALMSG cb);
JIX_EXPORT JIX_UICB_NEWJIXROUTINE JIX_UicbRegNewJIXRoutine(JIX_UICB_NEWJIXROUTINE cb);
JIX_EXPORT JIX_UICB_OPENFILE JIX_UicbRegOpenFile(JIX_UICB_OPENFILE cb);
JIX_EXPORT JIX_UICB_PATHCHANGE JIX_UicbRegPathChange(JIX_UICB_PATHCHANGE cb);
JIX_EXPORT JIX_UICB_PROMPTCHANGE JIX_UicbRegPromptChange(JIX_UICB_PROMPTCHANGE cb);
JIX_EXPORT JIX_UICB_RESETSESSIONDIALOG JIX_UicbRegResetSessionDialog(JIX_UICB_RESETSESSIONDIALOG cb);
JIX_EXPORT JIX_UICB_RESETSESSIONDONE JIX_UicbRegResetSessionDone(JIX_UICB_RESETSESSIONDONE cb);
JIX_EXPORT JIX_UICB_RINGBELL JIX_UicbRegRingBell(JIX_UICB_RINGBELL cb);
JIX_EXPORT JIX_UICB_RLINEDISPLAYFKEYS JIX_UicbRegRlineDisplayFkeys(JIX_UICB_RLINEDISPLAYFKEYS cb);
JIX_EXPORT JIX_UICB_RLINEFROMKBRD JIX_UicbRegRlineFromKbrd(JIX_UICB_RLINEFROMKBRD cb);
JIX_EXPORT JIX_UICB_RLINEINTERRUPTWARN JIX_UicbRegRlineInterruptWarn(JIX_UICB_RLINEINTERRUPTWARN cb);
JIX_EXPORT JIX_UICB_RUNTIMEERROR JIX_UicbRegRuntimeError(JIX_UICB_RUNTIMEERROR cb);
JIX_EXPORT JIX_UICB_SENDINPUTMESSAGE JIX_UicbRegSendInputMessage(JIX_UICB_SENDINPUTMESSAGE cb);
JIX_EXPORT JIX_UICB_SETFOREGROUNDWINDOW JIX_UicbRegSetForegroundWindow(JIX_UICB_SETFOREGROUNDWINDOW cb);
JIX_EXPORT JIX_UICB_SHOWBREAKPOINT JIX_UicbRegShowBreakpoint(JIX_UICB_SHOWBREAKPOINT cb);
JIX_EXPORT JIX_UICB_SHOWCOMPILEERR JIX_UicbRegShowCompileErr(JIX_UICB_SHOWCOMPILEERR cb);
JIX_EXPORT JIX_UICB_TOUTMOREQUERY JIX_UicbRegToutMoreQuery(JIX_UICB_TOUTMOREQUERY cb);
JIX_EXPORT JIX_UICB_UPDATEBREAKPOINTS JIX_UicbRegUpdateBreakpoints(JIX_UICB_UPDATEBREAKPOINTS cb);
JIX_EXPORT JIX_UICB_UPDATELOG JIX_UicbRegUpdateLog(JIX_UICB_UPDATELOG cb);
JIX_EXPORT JIX_UICB_VARIABLESCHANGED JIX_UicbRegVariablesChanged(JIX_UICB_VARIABLESCHANGED cb);
JIX_EXPORT JIX_UICB_WDEMACROCHANGE JIX_UicbRegWDEMacroChange(JIX_UICB_WDEMACROCHANGE cb);
JIX_EXPORT JIX_UICB_WIDGETPROCEVCBISSUED JIX_UicbRegWidgetProcEvCBIssued(JIX_UICB_WIDGETPROCEVCBISSUED cb);
JIX_EXPORT JIX_UICB_WORKINGDIRCHANGE JIX_UicbRegWorkingDirChange(JIX_UICB_WORKINGDIRCHANGE cb);
JIX_EXPORT JIX_UICB_YIELD JIX_UicbRegYield(JIX_UICB_YIELD cb);

/* ---- Preferences --------------------------------------------------------- */

/* A preference record, and the function a preference calls after a new
   value of it has been committed. */
typedef struct _jix_pref JIX_PREF;
typedef void (*JIX_PREF_COMMIT_CB)(void);

/* Creates the preferences and applies, in this order, the distribution
   file, the user file, the -pref file, the environment and the command-line
   settings; values that change from an earlier run are committed. Run by
   JIX_InitInternalThroughPref. */
JIX_EXPORT void JIX_PrefInit(void);
/* The exported preference accessors: the value in effect (a text is never
   to be freed or changed), the registration of a commit callback (the
   previous one is returned) and the built-in default text. */
JIX_EXPORT const char *JIX_PrefValueJIX_DIR(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_TTCACHESIZE(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_HEIGHT(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_LAYOUT(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_ONTOP(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_QSCREEN(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_RENDERER(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_RETAIN(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_GR_WIN_WIDTH(void);
JIX_EXPORT const char *JIX_PrefValueJIX_PATH(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_PATH_CACHE_DISABLE(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_RBUF_PERSIST(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_RBUF_SIZE(void);
JIX_EXPORT const char *JIX_PrefValueJIX_STARTUP(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BACKUP(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BACKUP(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_COMMENT(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_COMMENT(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_KEYWORD(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_KEYWORD(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_NUMBER(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_NUMBER(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_SFUN(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_SFUN(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_SPRO(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_SPRO(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_STRING(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_STRING(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_UFUN(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_UFUN(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_BCOLOR_UPRO(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_BCOLOR_UPRO(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_CHROMACODE(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_CHROMACODE(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_COMPILE_OPTION(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_CWD(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_COMMENT(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_COMMENT(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_KEYWORD(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_KEYWORD(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_NUMBER(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_NUMBER(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_SFUN(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_SFUN(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_SPRO(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_SPRO(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_STRING(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_STRING(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_UFUN(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_UFUN(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_FCOLOR_UPRO(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FCOLOR_UPRO(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT const char *JIX_PrefValueJIX_WDE_EDIT_FONT(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_FONT(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT const char *JIX_PrefDefaultValueJIX_WDE_EDIT_FONT(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_OPEN_ON_DEBUG(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_READONLY(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_TAB_ENABLE(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_TAB_ENABLE(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_TAB_SP_ON_SAVE(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_TAB_SP_ON_SAVE(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EDIT_TAB_WIDTH(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_EDIT_TAB_WIDTH(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_EXIT_CONFIRM(void);
JIX_EXPORT const char *JIX_PrefValueJIX_WDE_INPUT_FONT(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_INPUT_FONT(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT const char *JIX_PrefDefaultValueJIX_WDE_INPUT_FONT(void);
JIX_EXPORT const char *JIX_PrefValueJIX_WDE_LOG_FONT(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_LOG_FONT(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT const char *JIX_PrefDefaultValueJIX_WDE_LOG_FONT(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_LOG_LINES(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_LOG_TRIM(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WDE_SPLASHSCREEN(void);
JIX_EXPORT const char *JIX_PrefValueJIX_WDE_START_DIR(void);
JIX_EXPORT JIX_PREF_COMMIT_CB JIX_PrefRegCommitCBJIX_WDE_START_DIR(JIX_PREF_COMMIT_CB cb);
JIX_EXPORT const char *JIX_PrefValueJIX_WINRT_FILE(void);
JIX_EXPORT JIX_LONG JIX_PrefValueJIX_WINRT_FILE_TYPE(void);
JIX_EXPORT const char *JIX_PrefValueJIX_WINRT_ICON(void);
/* Queues a setting given on the command line (name without its '-'). */
JIX_EXPORT void JIX_PrefAddCmdLineOption(const char *name, const char *value);
/* Remembers the alternate preference file given on the command line. */
JIX_EXPORT void JIX_PrefSetCmdLineFile(const char *file);

/* ---- Threads and the thread pool ----------------------------------------- */

/* JIX_TPOOL_KW, the per-call settings, is in jix_types.h. */

/* The three thread-pool keywords as entries of a routine's own keyword
   table (JIX_KWProcessByOffset), for a result record whose JIX_TPOOL_KW is
   the member field, accepted under mask. */
#define JIX_TPOOL_KW_ENTRIES(Record, field, mask) \
  {"TPOOL_MAX_ELTS", \
   JIX_TYP_LONG64, \
   mask, \
   JIX_KW_ZERO, \
   JIX_KW_OFFSET(Record, field.max_elts_given), \
   JIX_KW_OFFSET(Record, field.max_elts)}, \
      {"TPOOL_MIN_ELTS", \
       JIX_TYP_LONG64, \
       mask, \
       JIX_KW_ZERO, \
       JIX_KW_OFFSET(Record, field.min_elts_given), \
       JIX_KW_OFFSET(Record, field.min_elts)}, \
  { \
    "TPOOL_NOTHREAD", JIX_TYP_LONG, mask, JIX_KW_ZERO, JIX_KW_OFFSET(Record, field.nothread_given), \
        JIX_KW_OFFSET(Record, field.nothread) \
  }

/* Nonzero when a run of n elements is worth splitting over the pool under
   the call's settings (null: the !CPU ones). */
JIX_EXPORT int JIX_ThreadPoolShouldSplit(JIX_MEMINT n, const JIX_TPOOL_KW *settings);
/* Elements per thread: n / threads cut down so that every slice is a
   multiple of 8 bytes for elt_size; 0 when n is too small. */
JIX_EXPORT JIX_MEMINT JIX_ThreadPoolSliceSize(JIX_MEMINT n, int threads, JIX_MEMINT elt_size);
/* Rows per slice for count rows of per_index elements of elt_size bytes:
   *slice = count / *threads, grown (element size below 8) until each slice
   is a multiple of 8 bytes, with one thread less while the last thread
   would get nothing. */
JIX_EXPORT void JIX_ThreadPoolSliceAlign(JIX_MEMINT elt_size, JIX_MEMINT per_index, JIX_MEMINT count, int *threads,
                                         JIX_MEMINT *slice);
/* Runs fn on n_slices records (0: one per pool thread) of rec_size bytes
   from first, record 0 on the calling thread, waits for all and raises the
   workers' floating-point flags on the calling thread. hold (a temporary
   holding the records, or null) is freed in every case. More slices than
   threads: JIX_M_TPOOL_TOOMANYTHR with action; returns 1 on success, 0 when
   refused with a returning action. */
typedef int (*JIX_TPOOL_WORKFN)(void *record);
JIX_EXPORT int JIX_ThreadPoolDoWork(JIX_TPOOL_WORKFN fn, int n_slices, void *first, JIX_MEMINT rec_size,
                                    JIX_VPTR hold, int action, JIX_ERRSTATE *errstate);
/* What the work function returned for record index in the last
   JIX_ThreadPoolDoWork (0 for an index it did not run). */
JIX_EXPORT int JIX_ThreadPoolResult(int index);
/* The pool's thread count, the calling thread included (!CPU.TPOOL_NTHREADS). */
JIX_EXPORT int JIX_ThreadPoolNThreads(void);
/* Sets the pool's thread count (values below 1 count as 1). */
JIX_EXPORT void JIX_ThreadPoolInit(int nthreads);
/* Reads only TPOOL_MAX_ELTS, TPOOL_MIN_ELTS and TPOOL_NOTHREAD of a call
   into settings and returns the positional argument count; without a
   keyword block clears the three "given" words and returns argc. */
JIX_EXPORT int JIX_TPoolKWProcess(int argc, JIX_VPTR *argv, char *argk, JIX_TPOOL_KW *settings);
/* Start-up of the thread layer, the core mutex and the pool with the
   pool's preference commit callbacks. */
JIX_EXPORT void JIX_CpuInit(void);
/* Re-applies the pool preferences (session reset). */
JIX_EXPORT void JIX_CpuResetFromPrefs(void);
/* Processors of the machine. */
JIX_EXPORT int JIX_ThreadNumCPU(void);

/* The given thread (null: the calling one) becomes the main thread; returns
   the previous main thread (null when none was set). */
JIX_EXPORT void *JIX_ThreadAssertMain(void *thread);
/* Nonzero on the main thread. */
JIX_EXPORT int JIX_ThreadIsMain(void);
/* Nonzero when the calling thread's stack has less room left than reserve
   bytes (four times as many under the address sanitizer; a quarter of a
   small stack): for work that nests as deep as its data, which refuses the
   data before the stack runs out. */
JIX_EXPORT int JIX_ThreadStackShort(size_t reserve);

/* A thread of its own: fn(arg) runs on it; null (and a message with action)
   when it cannot be created. Join waits for it and releases it. */
typedef void (*JIX_THREAD_FN)(void *arg);
typedef struct _jix_thread JIX_THREAD;
JIX_EXPORT JIX_THREAD *JIX_ThreadCreate(JIX_THREAD_FN fn, void *arg, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_ThreadJoin(JIX_THREAD *thread);
/* Sleeps the calling thread for the given milliseconds. */
JIX_EXPORT void JIX_ThreadSleep(int milliseconds);

/* Recursive mutexes (critical sections). Lock blocks until the calling
   thread holds one more level and returns nonzero (counted is accepted for
   callers that pass it; every level is counted). Unlock releases one level,
   or every level the thread holds when all is 1; unlocking a mutex the
   thread does not hold is refused with JIX_M_THR_INTERR and action. A null
   mutex locks nothing. */
typedef struct _jix_thread_mutex JIX_THREAD_MUTEX;
JIX_EXPORT JIX_THREAD_MUTEX *JIX_ThreadMutexCreate(void);
JIX_EXPORT void JIX_ThreadMutexDestroy(JIX_THREAD_MUTEX *mutex);
JIX_EXPORT int JIX_ThreadMutexLock(JIX_THREAD_MUTEX *mutex, int counted, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_ThreadMutexUnlock(JIX_THREAD_MUTEX *mutex, int all, int action, JIX_ERRSTATE *errstate);
/* The core mutex held by messages and terminal output. */
JIX_EXPORT JIX_THREAD_MUTEX *JIX_ThreadCoreMutex(void);
/* Start-up of the thread layer: the core mutex exists afterwards and the
   calling thread is the main one unless one was declared before. */
JIX_EXPORT void JIX_ThreadInit(void);
/* Critical sections: recursive locks of their own. Initialize allocates
   one (MSG_LONGJMP on failure); Enter, Leave and Delete do nothing for a
   null lock. */
JIX_EXPORT JIX_THREAD_MUTEX *JIX_InitializeCriticalSection(void);
JIX_EXPORT void JIX_EnterCriticalSection(JIX_THREAD_MUTEX *lock);
JIX_EXPORT void JIX_LeaveCriticalSection(JIX_THREAD_MUTEX *lock);
JIX_EXPORT void JIX_DeleteCriticalSection(JIX_THREAD_MUTEX *lock);
/* HELP, /THREAD: the processors, the pool's settings and whether the
   caller is the main thread. */
JIX_EXPORT void JIX_ThreadHelp(void);
/* HELP, /SIGNAL: each signal the system may meet and what is done on it. */
JIX_EXPORT void JIX_SignalHelp(void);

/* ---- Operating system, modules, linking, timers, object bridges -------- */

/* Seconds as a double: 0 the time of day since 1970, 1 a monotonic
   high-resolution counter. */
JIX_EXPORT double JIX_OSGetDtime(int flag);
/* The 24-character date text of seconds since 1970 (UTC when utc is set)
   into buffer (25 characters); returns buffer. */
JIX_EXPORT char *JIX_OSCtime(double seconds, int utc, char *buffer);

#define JIX_USER_INFO_NAME_LEN 64
#define JIX_USER_INFO_PATH_LEN 1025
#define JIX_USER_INFO_DATE_LEN 25
typedef struct {
  char logname[JIX_USER_INFO_NAME_LEN];
  char homedir[JIX_USER_INFO_PATH_LEN];
  char pid[JIX_USER_INFO_NAME_LEN];
  char host[JIX_USER_INFO_NAME_LEN];
  char wd[JIX_USER_INFO_PATH_LEN];
  char date[JIX_USER_INFO_DATE_LEN];
} JIX_USER_INFO;
/* Login name, home directory, process id, host name, working directory and
   the date of now; a field that cannot be found is "<unknown>". */
JIX_EXPORT JIX_USER_INFO *JIX_GetUserInfo(JIX_USER_INFO *info);

#define JIX_OS_ENV_MAX 32768
/* The variable's value copied into buffer (JIX_OS_ENV_MAX characters), or
   null when unset (or empty, with empty_unset). */
JIX_EXPORT char *JIX_OSGetEnv(const char *name, char *buffer, int empty_unset);
/* Sets "NAME=value" ("NAME=" removes it); 1, or 0 after reporting with action. */
JIX_EXPORT int JIX_OSSetEnvInternal(const char *text, int flags, int action);
/* Wide-character forms (texts converted to and from UTF-8). */
JIX_EXPORT wchar_t *JIX_OSGetEnvW(const wchar_t *name, wchar_t *buffer, int empty_unset);
JIX_EXPORT int JIX_OSSetEnvInternalW(const wchar_t *text, int flags, int action);
#define JIX_OS_EXE_PATH_LEN 1025
/* The running program's full path into buffer (1025 characters). */
JIX_EXPORT char *JIX_OSExePath(char *buffer);

typedef struct {
  void *process; /* unused here: the process is known by its id */
  void *thread;  /* unused here */
  int32_t pid;   /* 0 when no child is running */
} JIX_OS_CHILD;
JIX_EXPORT int JIX_OSProcessStart(const char *command, int in_fd, int out_fd, int err_fd, JIX_OS_CHILD *child,
                                  int action);
JIX_EXPORT int JIX_OSProcessClose(JIX_OS_CHILD *child, int terminate, int *status);
JIX_EXPORT int JIX_OSSpawn(const char *command);
JIX_EXPORT int JIX_OSWinVersion(int *minor);
/* One key from the keyboard (the host's reader when registered, else the
   standard input); with wait 0 it is 0 when no key is waiting. */
JIX_EXPORT int JIX_GetKbrd(int wait);

/* ---- Names for syntax colouring ----------------------------------------- */

/* The syntax class of an upper-case word: 0 unknown, 1 reserved word, 2
   compiled procedure, 3 compiled function, 4 built-in procedure, 5 built-in
   function, 6 a known identifier that names no routine. A word of more than
   1000 characters is unknown. */
JIX_EXPORT int JIX_ChromaType(const char *word);
/* Identifier kinds of the queries below. */
#define JIX_CHROMA_RESERVED 0 /* the reserved words */
#define JIX_CHROMA_PATH 1     /* program files found along !PATH */
#define JIX_CHROMA_UPRO 2     /* compiled procedures */
#define JIX_CHROMA_UFUN 3     /* compiled functions */
#define JIX_CHROMA_SPRO 4     /* built-in procedures */
#define JIX_CHROMA_SFUN 5     /* built-in functions */
/* Called once per name (length, then the name, not terminated in general)
   while it returns nonzero. */
typedef int (*JIX_CHROMA_ID_CB)(void *context, int length, const char *name);
/* The number of names of a kind (0 for a kind outside 0 to 5). */
JIX_EXPORT int JIX_ChromaIDQueryNum(int kind);
/* Calls back once per name of the kind, in alphabetical order; returns the
   number of calls made. */
JIX_EXPORT int JIX_ChromaIDQueryNames(int kind, void *context, JIX_CHROMA_ID_CB callback);

/* Reads a module description (.dlm) and registers its routine stubs; 1, or 0
   after reporting. */
JIX_EXPORT int JIX_DlmReadDescription(const char *path);

/* A library's symbol; the library is loaded once and cached by path. */
JIX_EXPORT void *JIX_DLinkGetSymbol(int usage, int flags, const char *path, const char *symbol, int action,
                                    JIX_ERRSTATE *errstate);

typedef void (*JIX_ASYNC_TIMER_CB)(int id, void *data);
JIX_EXPORT int JIX_AsyncTimerSet(double seconds, JIX_ASYNC_TIMER_CB callback, void *data, int action);
JIX_EXPORT int JIX_AsyncTimerCancel(int id);
/* The descriptor that becomes readable when a timer falls due. */
JIX_EXPORT int JIX_AsyncTimerEvent(void);
/* Runs the due timer callbacks; main thread only. */
JIX_EXPORT void JIX_AsyncTimerInvokeCallbacks(void);
JIX_EXPORT int JIX_AsyncTimerPending(void);
/* A host's wait for input: waits until one of the nfds descriptors (-1
   entries skipped) is readable or timeout_ms passes (-1: no limit), running
   meanwhile the window system's event loop, the core's timers and the
   delivery of queued interactive-tools events (also when JIX_ForceProcessEvent
   wakes it). The index of the readable descriptor, -1 on timeout, -3 when
   events wait for managed widgets (the host's line reader then answers 2,
   "process events"). Errors raised meanwhile are reported and do not reach
   the host. */
JIX_EXPORT int JIX_WinIdleWait(const int *fds, int nfds, int timeout_ms);
/* JIX_WinIdleWait for a host that serves the events of managed widgets only
   after its next input: they do not end the wait, which never answers -3. */
JIX_EXPORT int JIX_WinIdleWaitInput(const int *fds, int nfds, int timeout_ms);
/* The message loop of the graphics windows: peek_only set delivers what is
   pending (until a delivery leaves the stop bit 0x2); otherwise waits and
   delivers while its state word asks for it and its quit bit 0x40 is clear.
   Returns the state word. */
JIX_EXPORT JIX_ULONG JIX_Win32MessageLoop(int peek_only);
/* Yields once to the host, then sleeps microseconds / 1000 whole
   milliseconds; a callback (a non-blocking timer) is refused: an internal
   error is reported and nothing is slept. */
JIX_EXPORT void JIX_TimerSet(int64_t microseconds, void (*callback)(void), void *unused1, void *unused2);

/* The descriptor a bridge module registers for a class-name prefix. */
typedef struct _jix_obj_bridge JIX_OBJ_BRIDGE;
struct _jix_obj_bridge {
  JIX_IDENT *prefix;       /* written by JIX_ObjBridgeRegister */
  const char *description; /* listed by HELP */
  JIX_STRUCT_DEF *(*define_class)(JIX_IDENT *class_name, JIX_OBJ_BRIDGE *bridge);
  int (*resolve_method)(JIX_VPTR self, const char *method, char *full_name, int is_function);
  void (*reset_session)(int full); /* or null */
  JIX_SYSRTN_FUN init;
  JIX_SYSRTN_PRO cleanup;
  JIX_SYSRTN_PRO get_property;
  JIX_SYSRTN_PRO set_property;
  JIX_SYSRTN_FUN function_method;
  JIX_SYSRTN_PRO procedure_method;
  /* Only in the descriptor of the ActiveX prefix; null elsewhere. */
  JIX_VPTR (*import_idispatch)(void *iface);
  void *(*activex_create)(int widget, void *parent, const char *identity, int kind, JIX_HVID *object_id);
  void (*activex_destroy)(JIX_HVID object_id, int delete_flag);
};
JIX_EXPORT int JIX_ObjBridgeRegister(const char *prefix, JIX_OBJ_BRIDGE *bridge, int action);
JIX_EXPORT JIX_OBJ_BRIDGE *JIX_ObjBridgeLookup(JIX_IDENT *class_name);
/* The size of the buffer that receives a bridge method's full routine name. */
#define JIX_OBJ_BRIDGE_NAME_LEN 1024
/* The definition of a bridge class: the bridge's define-class makes the
   structure (unless it exists already), the class record is made when
   missing and pointed at the bridge, and CLASS::INIT (function, 1 to 65535
   arguments), CLASS::CLEANUP (procedure, 1 argument), CLASS::GETPROPERTY and
   CLASS::SETPROPERTY (procedures with keywords) are registered as routines
   that run the bridge's entries (null entries are left out). Null when the
   bridge defines nothing; a routine that cannot be added raises
   JIX_M_OBJ_BRIDGE_CNTADDMETHOD (MSG_LONGJMP). */
JIX_EXPORT JIX_STRUCT_DEF *JIX_ObjBridgeDefineClass(JIX_IDENT *class_name, JIX_OBJ_BRIDGE *bridge);
/* The routine of a method that a bridge class does not have as a routine of
   its own: the bridge's method-resolve is asked whether the object self has
   the method; when it has, CLASS::METHOD (the name the bridge writes into
   full_name, JIX_OBJ_BRIDGE_NAME_LEN characters, else the class name, "::"
   and the method) is registered as a function or procedure with 1 to 65535
   arguments and keywords that runs the bridge's dispatcher. Null otherwise. */
JIX_EXPORT JIX_SYSFUN_DEF2 *JIX_ObjBridgeResolveMethod(JIX_VPTR self, JIX_OBJ_DEF *cls, const char *method,
                                                       char *full_name, int is_function);
/* The name of the first class in the hierarchy of the instance data self
   (the class itself first, then its superclasses) that one of the n bridges
   serves, or null. */
JIX_EXPORT const char *JIX_ObjBridgeClassName(JIX_VPTR self, JIX_OBJ_BRIDGE *const *bridges, int n);
/* Calls every registered bridge's session reset with full (1 for a full
   reset); bridges without one are skipped. */
JIX_EXPORT void JIX_ObjBridgeResetSession(int full);
/* HELP, BRIDGE: one line "** PREFIX - description" per bridge. */
JIX_EXPORT void JIX_ObjBridgeHelp(void);

/* ---- Shared memory ------------------------------------------------------- */

/* The name of the mapped shared-memory segment whose data holds the address,
   or "<unknown>" when none does. */
JIX_EXPORT const char *JIX_ShmSegmentNameOfData(const void *data);

/* ---- Exit handlers ------------------------------------------------------- */

typedef void (*JIX_EXIT_HANDLER)(void);
/* A record of the exit-handler list, newest first. */
typedef struct _jix_exit_node {
  struct _jix_exit_node *next;
  JIX_EXIT_HANDLER handler;
} JIX_EXIT_NODE;

/* Adds handler (once: an existing registration is returned); null when the
   record pool cannot grow. */
JIX_EXPORT JIX_EXIT_NODE *JIX_ExitRegister(JIX_EXIT_HANDLER handler);
/* Removes handler; unknown handlers are ignored. */
JIX_EXPORT void JIX_ExitUnregister(JIX_EXIT_HANDLER handler);
/* Runs and removes every handler, newest first, until the list is empty. */
JIX_EXPORT void JIX_ExitRunHandlers(void);

/* ---- Front-end settings ----------------------------------------------- */

/* Numbered settings a front end exchanges with the core (0 the accelerator
   table of its main window, 1 the line-reading state, 2 the terminal's lines
   and columns, 3 the GUI layer's wait and event word, 18 the registry base
   key cut to size bytes, 19 its length, 27 a window kept only when it
   belongs to the widget system, 36 end the session, 42 show the help topic
   named by the C string in). 1 when served, 0 for an unknown selector or a
   null buffer, which is then untouched. */
JIX_EXPORT int JIX_GetValue(int selector, void *out, int size);
JIX_EXPORT int JIX_SetValue(int selector, const void *in);
/* Sets (on nonzero) or clears a wait condition: type 1 waiting for a command
   line, 2 waiting for widget input, 3 the third wait bit. The bit's previous
   value (0x10, 0x1, 0x4, or 0); other types answer 0. */
JIX_EXPORT int JIX_SetWait(int type, int on);

/* The development environment's settings groups, exchanged through
   JIX_GetValue and JIX_SetValue: 13 "Main Window", 15 "Output Log", 16
   "Command Input", 23 "Variable Watch", 33 "Recent Files", 34 "Project
   Files", 35 "Project", 38 "Breakpoints". Missing values read as their
   defaults and are stored. The text blocks of 33, 34 and 38 become the
   caller's (JIX_MemFree). */
typedef struct {
  int32_t x, y, width, height, layout, maximized, minimized, specified, default_fonts, mdi_maximized;
} JIX_WinMainWindowSettings;
typedef struct {
  int32_t width, height, floating_width, floating_height;
} JIX_WinPaneSizes;
typedef struct {
  int32_t width, height, floating_width, floating_height, scroll_width;
  int32_t sheets[4][3]; /* Locals, Params, Commons, System */
} JIX_WinVariableWatchSettings;
typedef struct {
  int32_t count;
  char *text;
} JIX_WinFileList;
typedef struct {
  int32_t count, length;
  char *texts; /* count NUL-terminated texts one after another, or null */
} JIX_WinBreakpointList;

/* A font record as the front end keeps it. */
typedef struct {
  int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  unsigned char lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char lfFaceName[32];
} JIX_LOGFONTA;
/* "face,points,bold,italic" into a font record: 1, or 0 when the text has no
   face or no size (the face is set then). */
JIX_EXPORT int JIX_WinFontName2LOGFONT(JIX_LOGFONTA *out, const char *text);
/* The record as "face,points,bold,italic", cut to size bytes. */
JIX_EXPORT char *JIX_WinLOGFONT2FontName(const JIX_LOGFONTA *font, char *buffer, int size);

/* One macro of the development environment's macro file. */
typedef struct _jix_win_macro_pref {
  char name[1024];
  char menu_item[1024];
  char button_file[1024];
  char tool_tip[1024];
  char status_line[1024];
  char command[1024];
  char accelerator[1024];
  int32_t order;
  struct _jix_win_macro_pref *next;
} JIX_WIN_MACRO_PREF;
/* The user's macro file (else the distribution's) as a list, or null. */
JIX_EXPORT JIX_WIN_MACRO_PREF *JIX_WinMacroPrefsRead(void);
JIX_EXPORT void JIX_WinMacroPrefsFree(JIX_WIN_MACRO_PREF *list);
/* Writing a macro file: to file, or (null) to the user's macro file, which
   is replaced whole by the cleanup when every write succeeded. Button
   files below base (null: !DIR) are written relative to it. */
JIX_EXPORT int JIX_WinMacroPrefsWriteInit(const char *file, const char *base, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_WinMacroPrefsWrite(const JIX_WIN_MACRO_PREF *macro, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_WinMacroPrefsWriteCleanup(void);

/* A key message of a window as a front end hands it to the widget layer
   before it dispatches it: the native window, the message (0x100 key down,
   0x104 key down with Alt; others are not translated), the virtual key and
   the key-state bits of the native-window layer. */
typedef struct {
  unsigned long long window;
  unsigned message;
  int vkey;
  unsigned key_state;
} JIX_WIN_KEY_MESSAGE;
/* 1 when the message was consumed as an accelerator of the widget's
   top-level base, else 0. found, when given, becomes 1 when the window (or
   its nearest ancestor) belongs to a widget, else 0. */
JIX_EXPORT int JIX_WinPreTranslateWidgetMessage(const JIX_WIN_KEY_MESSAGE *message, int *found);

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(JIX_WinMainWindowSettings) == 40, "the main-window settings are 40 bytes");
static_assert(sizeof(JIX_WinPaneSizes) == 16, "a pane's sizes are 16 bytes");
static_assert(sizeof(JIX_WinVariableWatchSettings) == 68, "the variable-watch settings are 68 bytes");
static_assert(sizeof(JIX_WinFileList) == 16, "a file list is 16 bytes");
static_assert(sizeof(JIX_WinBreakpointList) == 16, "a breakpoint list is 16 bytes");
static_assert(sizeof(JIX_LOGFONTA) == 60, "a font record is 60 bytes");
static_assert(sizeof(JIX_WIN_MACRO_PREF) == 7 * 1024 + 4 + 4 + 8, "a macro record");
#endif

#endif /* JIX_EXPORT_SERVICES_H */
