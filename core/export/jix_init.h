/*
 * Start-up, command line and shutdown: initialising the core for a host,
 * the convenience entries that initialise and then run something, executing
 * statements for a host, the interrupt poll, the banner, shutdown, and the
 * mode words derived from the host's options.
 */
#ifndef JIX_EXPORT_INIT_H
#define JIX_EXPORT_INIT_H

JIX_BEGIN_DECLS

/* Options of JIX_HOST_INIT. */
#define JIX_INIT_RUNTIME 0x4             /* routines only from compiled SAVE files */
#define JIX_INIT_EMBEDDED 0x20           /* implies JIX_INIT_NOCMDLINE */
#define JIX_INIT_QUIET 0x40              /* no banner, no message of the day */
#define JIX_INIT_NOCMDLINE 0x1000        /* no command line */
#define JIX_INIT_OPSERVER 0x10000        /* the host is the out-of-process server */
#define JIX_INIT_CLARGS 0x20000          /* argc and argv are valid */
#define JIX_INIT_HWND 0x40000            /* hwnd is valid */
#define JIX_INIT_NOINTERRUPT 0x80000     /* JIX_BailOut never reports an interrupt */
#define JIX_INIT_NOERRSTATE_RET 0x100000 /* MSG_RET does not mark the extended error state */
#define JIX_INIT_KEEP_CWD 0x400000       /* keep the working directory */
#define JIX_INIT_NORUNTIMEICON 0x1000000 /* read by the runtime launcher only */
#define JIX_INIT_DEVENV 0x2000000        /* the host is the development-environment link */

/* Bits of the mode word. */
#define JIX_MODE_OPSERVER 0x1
#define JIX_MODE_DEVENV 0x2
#define JIX_MODE_NOCMDLINE 0x8
#define JIX_MODE_EVENTS 0x10 /* host events are processed */
#define JIX_MODE_QUIET 0x20
#define JIX_MODE_RUNTIME 0x80
#define JIX_MODE_NOINTERRUPT 0x10000
#define JIX_MODE_NOERRSTATE_RET 0x20000

/* Bits of the second mode word: statements disabled by ENABLE_SYSRTN. */
#define JIX_MODE2_NO_EXECUTE 0x1
#define JIX_MODE2_NO_CALL_FUNCTION 0x4
#define JIX_MODE2_NO_CALL_METHOD 0x8
#define JIX_MODE2_NO_CALL_PROCEDURE 0x10

JIX_EXPORT uint32_t JIX_GetModeWord(void);
JIX_EXPORT uint32_t JIX_GetModeWord2(void);

/* Nonzero once start-up has completed; later calls return the first result. */
JIX_EXPORT int JIX_Initialize(JIX_HOST_INIT *init);
/* I/O buffers, the tree registry and the preferences, once. */
JIX_EXPORT void JIX_InitInternalThroughPref(void);
/* Initialise, run the interactive executive with argv[1..] as batch files,
   end the process. */
JIX_EXPORT JIX_NORETURN void JIX_Main(uint32_t options, int argc, char **argv);
/* Initialise in runtime mode, run the SAVE file, end the process. */
JIX_EXPORT JIX_NORETURN void JIX_Runtime(uint32_t options, int *argc, char **argv, const char *file);
/* Initialise, run the statement and process widget events, end the process. */
JIX_EXPORT JIX_NORETURN void JIX_ExecuteCommandFromCmdLine(uint32_t options, const char *statement);
/* Initialise for a host that owns a main window; always 1. */
JIX_EXPORT int JIX_Win32Init(uint32_t options, void *unused1, void *hwnd, void *unused2);

/* Statement mode: the CODE of !ERROR_STATE after the statements, 0 when none
   failed. */
JIX_EXPORT int JIX_ExecuteStr(const char *statement);
/* As JIX_ExecuteStr; *exited becomes 1 when EXIT ran or the input ended. */
JIX_EXPORT int JIX_ExecuteStr2(const char *statement, int *exited);
JIX_EXPORT int JIX_Execute(int count, char **statements);
/* Restores and runs a SAVE file's main routine. */
JIX_EXPORT int JIX_RuntimeExec(const char *file);

/* Parses and removes the options it knows from argv. Null on success, else
   the error text (valid until the next call). */
JIX_EXPORT const char *JIX_CmdLineProcess(int *argc, char **argv, uint32_t *options, const char **runtime_file,
                                          const char **statement);
/* "%s option not recognized." for the first of argv[1..] that begins with
   '-', or null. */
JIX_EXPORT const char *JIX_CmdLineCheckUnknown(int argc, char **argv);

/* request nonzero: ask for an interrupt (any thread). Returns nonzero when
   an interrupt is pending and interrupts are reported. */
JIX_EXPORT int JIX_BailOut(int request);
/* Told, on the thread that asks, of every interrupt asked for through
   JIX_BailOut(1): another thread's abort (the bridge layer's, the
   out-of-process server's interrupt pipe) and the interrupt key once the
   main thread takes it. For a module whose own code runs long without the
   interpreter (an embedded interpreter of another language), which it
   stops there; the function must be safe on any thread and stays
   registered for the life of the process (a RESIDENT module's). Returns 1
   when it is registered (also when it was already), 0 when the 8 places are
   taken. */
typedef void (*JIX_INTERRUPT_LISTENER)(void);
JIX_EXPORT int JIX_InterruptListenerAdd(JIX_INTERRUPT_LISTENER listener);
JIX_EXPORT int JIX_GetExitStatus(void);
/* Shutdown. Returns the exit status when return_status is nonzero, else ends
   the process with it. */
JIX_EXPORT int JIX_Cleanup(int return_status);
JIX_EXPORT const char *JIX_VersionBanner(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_INIT_H */
