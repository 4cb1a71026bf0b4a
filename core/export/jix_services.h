/*
 * Services of the subsystems around the runtime core that hosts and modules
 * reach: host callbacks, preferences given on the command line, and the
 * exit-handler list that runs at shutdown.
 */
#ifndef JIX_EXPORT_SERVICES_H
#define JIX_EXPORT_SERVICES_H

JIX_BEGIN_DECLS

/* ---- Host callbacks ------------------------------------------------------ */

/* A host registers the functions it wants called; null unregisters. Until a
   slot is set the core does without it. */
typedef void (*JIX_UICB_MODALMSG)(const char *title, const char *text, int flag1, int flag2);
typedef void (*JIX_UICB_RINGBELL)(void);
typedef void (*JIX_UICB_DEATHHINT)(int flag);
typedef void (*JIX_UICB_EXECUTIVEEXIT)(int flag);
typedef void (*JIX_UICB_NEWROUTINE)(JIX_IDENT *name, int flag, int is_function);
typedef void (*JIX_UICB_RLINEINTERRUPTWARN)(void);
typedef int (*JIX_UICB_TOUTMOREQUERY)(void);
typedef void (*JIX_UICB_INITTEXTDONE)(void);
typedef void (*JIX_UICB_WORKINGDIRCHANGE)(const char *dir);

JIX_EXPORT void JIX_UicbRegModalMsg(JIX_UICB_MODALMSG cb);
JIX_EXPORT void JIX_UicbRegRingBell(JIX_UICB_RINGBELL cb);
JIX_EXPORT void JIX_UicbRegDeathHint(JIX_UICB_DEATHHINT cb);
JIX_EXPORT void JIX_UicbRegExecutiveExit(JIX_UICB_EXECUTIVEEXIT cb);
JIX_EXPORT void JIX_UicbRegNewJIXRoutine(JIX_UICB_NEWROUTINE cb);
JIX_EXPORT void JIX_UicbRegRlineInterruptWarn(JIX_UICB_RLINEINTERRUPTWARN cb);
JIX_EXPORT void JIX_UicbRegToutMoreQuery(JIX_UICB_TOUTMOREQUERY cb);
JIX_EXPORT void JIX_UicbRegInitTextDone(JIX_UICB_INITTEXTDONE cb);
JIX_EXPORT void JIX_UicbRegWorkingDirChange(JIX_UICB_WORKINGDIRCHANGE cb);

/* ---- Preferences --------------------------------------------------------- */

/* Makes the preference settings current: the settings queued from the
   command line and the environment. Run by JIX_InitInternalThroughPref. */
JIX_EXPORT void JIX_PrefInit(void);
/* Queues a setting given on the command line (name without its '-'). */
JIX_EXPORT void JIX_PrefAddCmdLineOption(const char *name, const char *value);
/* Remembers the alternate preference file given on the command line. */
JIX_EXPORT void JIX_PrefSetCmdLineFile(const char *file);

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

JIX_END_DECLS

#endif /* JIX_EXPORT_SERVICES_H */
