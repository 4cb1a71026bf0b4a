// Command objects and the command queue of a process that runs a LOCAL
// session: commands are put by any thread and taken by the interpreter
// thread alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"

void (*qaxVarUpdateValueHook)(uint32_t reference, const char *value) = qaxVarInfoUpdateValue;

namespace {

std::atomic<QAX_COMMAND *> g_current{nullptr};

const char *statement_or_na(const QAX_COMMAND *c) {
  return c->type == QAX_CT_EXECUTE && c->w1.text ? c->w1.text : "N/A";
}

// ---- Execute and free hooks ------------------------------------------------------

void free_text1(QAX_COMMAND *c) {
  std::free(c->w1.text);
  c->w1.text = nullptr;
}

void free_text2(QAX_COMMAND *c) {
  std::free(c->w2.text);
  c->w2.text = nullptr;
}

void free_breakpoint(QAX_COMMAND *c) {
  if (QAX_BREAKPOINT *bp = c->w2.bp) {
    std::free(bp->file);
    std::free(bp->routine);
    std::free(bp->condition);
    std::free(bp);
  }
  c->w2.bp = nullptr;
}

void exec_update_breakpoint(QAX_COMMAND *c) {
  QAX_BREAKPOINT *bp = c->w2.bp;
  if (!bp || !bp->file) return;
  JIX_DEBUG_BREAKPOINT_INFO existing{};
  const bool exists = JIX_DebugGetBreakpointInfo(bp->file, bp->line, &existing) == 1;
  const uint32_t op = c->w1.op;
  if (op == QAX_BP_REMOVE) {
    if (exists) JIX_DebugClearBreakpoint(bp->file, bp->line);
    return;
  }
  int enabled;
  if (op & (QAX_BP_ENABLE | QAX_BP_ADD_ENABLED))
    enabled = 1;
  else if (op & QAX_BP_DISABLE)
    enabled = 0;
  else
    enabled = exists ? existing.enabled : 0;
  const char *condition = bp->condition && *bp->condition ? bp->condition : nullptr;
  int line = bp->line;
  JIX_DebugSetBreakpoint(bp->file, &line, bp->once, bp->after, condition, enabled, bp->on_recompile);
}

void exec_get_var(QAX_COMMAND *c) {
  char name[1001];
  std::snprintf(name, sizeof name, "%s", c->w1.text ? c->w1.text : "");
  qaxStrUpcase(name);
  JIX_VARIABLE *found = nullptr;
  if (name[0] == '!') {
    JIX_IDENT *id =
        JIX_IdentHash(name, static_cast<int32_t>(std::strlen(name)), JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
    if (JIX_SYSVAR *sv = id ? JIX_SysvarLookup(id) : nullptr) found = JIX_SysvarGet(sv);
  } else if (name[0]) {
    found = JIX_FindNamedVariable(name, 0);
  }
  if (c->queuePutLock && found) {
    JIX_VARIABLE *copy = qaxVarCopy(found);
    if (found->flags & JIX_VAR_TEMP) JIX_Deltmp(found);
    found = copy;
  }
  c->w2.var = found;
}

void exec_deltmp(QAX_COMMAND *c) {
  JIX_VARIABLE *v = c->w1.var;
  if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
}

void exec_set_tty_size(QAX_COMMAND *c) {
  JIX_FileTermSetSize(static_cast<int>(c->w1.size[0]), static_cast<int>(c->w1.size[1]));
}

void exec_get_recall_history(QAX_COMMAND *c) {
  JIX_RBUF_STATE *state = JIX_RbufGetState();
  int32_t saved[3] = {0, 0, 0};
  if (state) {
    saved[0] = state->at_oldest;
    saved[1] = state->position;
    saved[2] = state->depth;
  }
  int n = 0;
  while (JIX_RbufRecall(-1)) ++n;
  char **lines = static_cast<char **>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
  int got = 0;
  while (lines && got < n) {
    JIX_STRING *line = JIX_RbufRecall(1);
    if (!line) break;
    JIX_Rbuf_Unhide_Timestamp(line);
    lines[got++] = line->slen > 0 && line->s ? ::strndup(line->s, static_cast<size_t>(line->slen)) : qaxStrDup("");
    JIX_Rbuf_Hide_Timestamp(line);
  }
  if (state) {
    state->at_oldest = saved[0];
    state->position = saved[1];
    state->depth = saved[2];
  }
  c->w1.lines = lines;
  c->w2.count = got;
}

void exec_clear_recall_history(QAX_COMMAND *) { JIX_RbufClear(); }

void exec_var_update_value(QAX_COMMAND *c) {
  if (qaxVarUpdateValueHook) qaxVarUpdateValueHook(c->w1.op, c->w2.text);
}

void exec_atomic_lock(QAX_COMMAND *c) {
  // Dequeued (its group has ended): the interpreter owns it.
  if (c->hold.load() != QAX_LOCK_HELD) {
    QAX_CommandFree(c);
    return;
  }
  // Still queued: woken by each command of its group, and by a queue that
  // lets go of it. Then it is either the queue's again or, dropped, ours.
  QAX_CommandWait(c);
  if (c->hold.exchange(0) == QAX_LOCK_DROPPED) QAX_CommandFree(c);
}

void exec_atomic_unlock(QAX_COMMAND *c) {
  // The take has already lowered the depth of the lock it closes (see
  // QAX_QueueTake): the lock stays the queue's, and the hook only completes
  // the unlock itself.
  QAX_CommandFree(c);
}

// ---- Trace hooks -----------------------------------------------------------------

void trace_execute(QAX_COMMAND *c) {
  qaxTrace("Type: Execute JIX Statement");
  qaxTrace("Statement: %s", c->w1.text ? c->w1.text : "");
  qaxTrace("Flags: %x", c->flags);
}

void trace_breakpoint(QAX_COMMAND *c) {
  QAX_BREAKPOINT *bp = c->w2.bp;
  qaxTrace("Type: Update Breakpoint");
  qaxTrace("File Name:    %s", bp && bp->file ? bp->file : "");
  qaxTrace("Line Number:  %d", bp ? bp->line : 0);
  qaxTrace("Break Once:   %d", bp ? bp->once : 0);
  qaxTrace("After:        %d", bp ? bp->after : 0);
  qaxTrace("Condition:    %s", bp && bp->condition && *bp->condition ? bp->condition : "NULL");
  qaxTrace("Enable:       %d", c->w1.op == 4 ? 1 : 0);
  qaxTrace("On Recompile: %d", bp ? bp->on_recompile : 0);
  qaxTrace("Flags: %x", c->flags);
}

void trace_get_var(QAX_COMMAND *c) {
  qaxTrace("Type: Get JIX Variable");
  qaxTrace("VariableName: %s", c->w1.text ? c->w1.text : "");
  qaxTrace("Flags: %x", c->flags);
}

void trace_deltmp(QAX_COMMAND *c) {
  qaxTrace("Type: Delete JIX Temporary Variable");
  qaxTrace("Flags: %x", c->flags);
}

void trace_tty(QAX_COMMAND *c) {
  qaxTrace("Type: Set TTY Size");
  qaxTrace("Lines:   %d", static_cast<int>(c->w1.size[0]));
  qaxTrace("Columns: %d", static_cast<int>(c->w1.size[1]));
  qaxTrace("Flags: %x", c->flags);
}

void trace_recall(QAX_COMMAND *c) {
  qaxTrace("Type: Get Recall History");
  qaxTrace("Flags: %x", c->flags);
}

void trace_clear_recall(QAX_COMMAND *c) {
  qaxTrace("Type: Clear Recall History");
  qaxTrace("Flags: %x", c->flags);
}

void trace_var_update(QAX_COMMAND *c) {
  qaxTrace("Type: Update JIX Variable Value");
  qaxTrace("Value: %s", c->w2.text ? c->w2.text : "");
  qaxTrace("Flags: %x", c->flags);
}

void trace_lock(QAX_COMMAND *) { qaxTrace("Type: Atomic Lock"); }
void trace_unlock(QAX_COMMAND *) { qaxTrace("Type: Atomic Unlock"); }

void set_hooks(QAX_COMMAND *c, uint32_t type, QAX_COMMAND_HOOK execute, QAX_COMMAND_HOOK free_hook,
               QAX_COMMAND_HOOK trace) {
  c->type = type;
  c->execute = execute;
  c->free_hook = free_hook;
  c->trace = trace;
}

}  // namespace

QAX_COMMAND *qaxCurrentCommand() { return g_current.load(); }
void qaxSetCurrentCommand(QAX_COMMAND *c) { g_current.store(c); }

// ---- Command objects ---------------------------------------------------------------

QAX_COMMAND *QAX_CommandCreate(uint32_t flags) {
  auto c = std::make_unique<QAX_COMMAND>();
  c->flags = flags;
  if (flags & QAX_CF_SYNC)
    QAX_SyncLockInit(&c->sync, "QAX_CommandCreate(): Initializing a new commands synchronizing lock");
  return c.release();
}

void QAX_CommandInitExecute(QAX_COMMAND *c, const char *statement) {
  set_hooks(c, QAX_CT_EXECUTE, nullptr, free_text1, trace_execute);
  c->w1.text = qaxStrDup(statement);
}

void QAX_CommandInitUpdateBreakpoint(QAX_COMMAND *c, uint32_t operation, const QAX_BREAKPOINT *bp) {
  set_hooks(c, QAX_CT_UPDATE_BREAKPOINT, exec_update_breakpoint, free_breakpoint, trace_breakpoint);
  c->w1.op = operation;
  QAX_BREAKPOINT *copy = bp ? static_cast<QAX_BREAKPOINT *>(std::calloc(1, sizeof(QAX_BREAKPOINT))) : nullptr;
  if (copy) {
    *copy = *bp;
    copy->file = qaxStrDup(bp->file);
    copy->routine = qaxStrDup(bp->routine);
    copy->condition = qaxStrDup(bp->condition);
  }
  c->w2.bp = copy;
  if (!copy || !copy->file) {
    // Nothing to do: the command is made a no-op at once.
    free_breakpoint(c);
    QAX_CommandNullify(c);
    c->free_hook = nullptr;
  }
}

void QAX_CommandInitGetVar(QAX_COMMAND *c, const char *name) {
  set_hooks(c, QAX_CT_GET_VAR, exec_get_var, free_text1, trace_get_var);
  c->w1.text = qaxStrDup(name);
  c->w2.var = nullptr;
}

void QAX_CommandInitDeltmp(QAX_COMMAND *c, JIX_VARIABLE *v) {
  set_hooks(c, QAX_CT_DELTMP, exec_deltmp, nullptr, trace_deltmp);
  c->w1.var = v;
}

void QAX_CommandInitSetTTYSize(QAX_COMMAND *c, uint32_t lines, uint32_t columns) {
  set_hooks(c, QAX_CT_SET_TTY_SIZE, exec_set_tty_size, nullptr, trace_tty);
  c->w1.size[0] = lines;
  c->w1.size[1] = columns;
}

void QAX_CommandInitGetRecallHistory(QAX_COMMAND *c) {
  set_hooks(c, QAX_CT_GET_RECALL_HISTORY, exec_get_recall_history, nullptr, trace_recall);
}

void QAX_CommandInitClearRecallHistory(QAX_COMMAND *c) {
  set_hooks(c, QAX_CT_CLEAR_RECALL_HISTORY, exec_clear_recall_history, nullptr, trace_clear_recall);
}

void QAX_CommandInitVarUpdateValue(QAX_COMMAND *c, uint32_t reference, const char *value) {
  set_hooks(c, QAX_CT_VAR_UPDATE_VALUE, exec_var_update_value, free_text2, trace_var_update);
  c->w1.op = reference;
  c->w2.text = qaxStrDup(value);
}

void QAX_CommandInitAtomicLock(QAX_COMMAND *c) {
  set_hooks(c, QAX_CT_ATOMIC_LOCK, exec_atomic_lock, nullptr, trace_lock);
  c->w1.lock = nullptr;
  c->w2.depth = 1;
}

void QAX_CommandInitAtomicUnlock(QAX_COMMAND *c) {
  set_hooks(c, QAX_CT_ATOMIC_UNLOCK, exec_atomic_unlock, nullptr, trace_unlock);
  c->w1.lock = nullptr;
}

void QAX_CommandNullify(QAX_COMMAND *c) {
  c->type = QAX_CT_NONE;
  c->execute = nullptr;
}

int QAX_CommandWait(QAX_COMMAND *c) {
  if (!(c->flags & QAX_CF_SYNC)) return 1;
  return QAX_SyncLockWaitMsg(&c->sync, "QAX_CommandWait(): type = %d", static_cast<int>(c->type));
}

void QAXCommandIsSynchronous(QAX_COMMAND *c) {
  if (!(c->flags & QAX_CF_SYNC)) return;
  QAX_SyncLockSignal(&c->sync, "QAXCommandIsSynchronous(): %d, %s", static_cast<int>(c->type), statement_or_na(c));
}

void QAX_CommandFree(QAX_COMMAND *c) {
  if (!c) return;
  QAX_COMMAND *expected = c;
  g_current.compare_exchange_strong(expected, nullptr);
  QAXCommandIsSynchronous(c);
  // Waits until the requester has read the result.
  c->mutex.lock();
  c->mutex.unlock();
  if (c->free_hook) c->free_hook(c);
  if (c->flags & QAX_CF_SYNC) QAX_SyncLockDestroy(&c->sync, "QAX_CommandFree()");
  std::unique_ptr<QAX_COMMAND> owned(c);
}

void QAX_CommandTrace(QAX_COMMAND *c) {
  if (!(qaxDebug & 0x1)) return;
  qaxTrace("--- %p ------------------", static_cast<void *>(c));
  if (c->trace)
    c->trace(c);
  else
    qaxTrace("Unable to print command information.");
  qaxTrace("----------------------------------");
}

// ---- Value copies ----------------------------------------------------------------

JIX_VARIABLE *qaxVarCopy(const JIX_VARIABLE *v) {
  auto *copy = static_cast<JIX_VARIABLE *>(std::calloc(1, sizeof(JIX_VARIABLE)));
  if (!copy) return nullptr;
  if (v)
    *copy = *v;
  else
    copy->type = JIX_TYP_UNDEF;
  copy->flags |= JIX_VAR_TEMP;
  switch (copy->type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return copy;
    default: break;
  }
  if (copy->flags & JIX_VAR_ARRAY) {
    if (!(copy->flags & JIX_VAR_DYNAMIC) || !v->value.arr) return copy;
    const JIX_ARRAY *src = v->value.arr;
    static_assert(sizeof(JIX_ARRAY) <= JIX_ARRAY_HEADER_LENGTH, "array header fits its 128 bytes");
    auto *header = static_cast<JIX_ARRAY *>(std::calloc(1, JIX_ARRAY_HEADER_LENGTH));
    auto *data = static_cast<UCHAR *>(std::malloc(src->arr_len > 0 ? static_cast<size_t>(src->arr_len) : 1));
    if (!header || !data) {
      std::free(header);
      std::free(data);
      std::free(copy);
      return nullptr;
    }
    *header = *src;
    if (src->arr_len > 0) std::memcpy(data, src->data, static_cast<size_t>(src->arr_len));
    header->data = data;
    copy->value.arr = header;
    return copy;
  }
  if (copy->type == JIX_TYP_STRING) {
    if (copy->value.str.slen > 0 && v->value.str.s) {
      copy->value.str.s = static_cast<char *>(std::malloc(static_cast<size_t>(copy->value.str.slen) + 1));
      if (copy->value.str.s) {
        std::memcpy(copy->value.str.s, v->value.str.s, static_cast<size_t>(copy->value.str.slen));
        copy->value.str.s[copy->value.str.slen] = '\0';
      } else {
        copy->value.str.slen = 0;
      }
    } else {
      copy->value.str.s = nullptr;
      copy->value.str.slen = 0;
    }
  }
  return copy;
}

void qaxVarFree(JIX_VARIABLE *copy) {
  if (!copy) return;
  if (copy->flags & JIX_VAR_ARRAY) {
    if ((copy->flags & JIX_VAR_DYNAMIC) && copy->type != JIX_TYP_STRUCT && copy->value.arr) {
      std::free(copy->value.arr->data);
      std::free(copy->value.arr);
    }
  } else if (copy->type == JIX_TYP_STRING && copy->value.str.slen > 0) {
    std::free(copy->value.str.s);
  }
  std::free(copy);
}

// ---- Queue -----------------------------------------------------------------------

namespace {

// Walks the queue with the stage text as caption (only with debug bit 0x2).
void validate(QAX_QUEUE *q, const char *stage) {
  if (!(qaxDebug & 0x2)) return;
  for (QAX_COMMAND *c = q->head; c; c = c->next) {
    if (c->type > QAX_CT_ATOMIC_UNLOCK) qaxErrorBox(stage, "Queue has invalid command.");
    if (c->type == QAX_CT_ATOMIC_UNLOCK && !c->w1.lock) qaxErrorBox(stage, "Atomic unlock: NULL lock.");
  }
}

QAX_COMMAND *active_lock(QAX_QUEUE *q, const QAX_COMMAND *c) {
  for (QAX_COMMAND *p = q->head; p; p = p->next)
    if (p->type == QAX_CT_ATOMIC_LOCK && p->originPid == c->originPid && p->originTid == c->originTid &&
        p->w2.depth > 0)
      return p;
  return nullptr;
}

}  // namespace

QAX_QUEUE *QAX_QueueCreate() { return std::make_unique<QAX_QUEUE>().release(); }

int QAX_QueueLock(QAX_QUEUE *q) {
  if (!q) return 0;
  q->mutex.lock();
  return 1;
}

void QAX_QueueUnlock(QAX_QUEUE *q) {
  if (q) q->mutex.unlock();
}

void QAX_QueuePut(QAX_QUEUE *q, QAX_COMMAND *c) {
  if (!c) return;
  QAX_SYNC_LOCK *putLock = c->queuePutLock;
  const uint32_t type = c->type, flags = c->flags;
  std::string statement = statement_or_na(c);
  if (QAX_QueueLock(q)) {
    if (!(q->state & QAX_QUEUE_PUT_OPEN)) {
      // Refused: the synchronous caller wakes with no result; the command is
      // neither queued nor run, and its requester frees it once it has let
      // go of it.
      QAX_CommandNullify(c);
      c->refused = true;
      QAXCommandIsSynchronous(c);
      QAX_QueueUnlock(q);
      if (putLock) QAX_SyncLockSignal(putLock, "QAX_QueuePut(): Locking on queuePutLock");
      return;
    }
    validate(q, "QAX_QueuePut(): Entry");
    if (c->flags & QAX_CF_REPLACE) {
      for (QAX_COMMAND *p = q->head; p; p = p->next)
        if (p->type == c->type) {
          QAX_CommandNullify(p);
          break;
        }
      validate(q, "QAX_QueuePut(): Nullified duplicate");
    }
    QAX_COMMAND *lock = q->state == (QAX_QUEUE_PUT_OPEN | QAX_QUEUE_TAKE_OPEN) ? active_lock(q, c) : nullptr;
    if (lock) {
      if (c->type == QAX_CT_ATOMIC_LOCK) {
        ++lock->w2.depth;
        QAX_CommandNullify(c);
      } else if (c->type == QAX_CT_ATOMIC_UNLOCK) {
        c->w1.lock = lock;
      }
      QAX_COMMAND *before = lock->w1.lock;
      if (before)
        before->next = c;
      else
        q->head = c;
      c->next = lock;
      lock->w1.lock = c;
      validate(q, "QAX_QueuePut(): Atomic put");
      QAXCommandIsSynchronous(lock);
    } else {
      if (c->type == QAX_CT_ATOMIC_LOCK) c->w1.lock = q->tail;
      c->next = nullptr;
      if (q->tail)
        q->tail->next = c;
      else
        q->head = c;
      q->tail = c;
      validate(q, "QAX_QueuePut(): Normal put");
    }
    q->notEmpty.signal();
    QAX_QueueUnlock(q);
  }
  if (putLock) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "QAX_QueuePut(): Locking on queuePutLock\nCommand type == %d\nCommand flags == %d\nCommand statement == %s",
        static_cast<int>(type), static_cast<int>(flags), statement.c_str());
    QAX_SyncLockSignal(putLock, "%s", text);
  }
}

QAX_COMMAND *QAX_QueueTake(QAX_QUEUE *q) {
  if (!QAX_QueueLock(q)) return nullptr;
  if (!(q->state & QAX_QUEUE_TAKE_OPEN)) {
    QAX_QueueUnlock(q);
    return nullptr;
  }
  validate(q, "QAX_QueueTake(): Entry");
  QAX_COMMAND *c = q->head;
  if (!c) {
    validate(q, "QAX_QueueTake(): Head is null (error)");
    q->notEmpty.reset();
    QAX_QueueUnlock(q);
    return nullptr;
  }
  if (c->type == QAX_CT_ATOMIC_LOCK && c->w2.depth > 0) {
    c->hold.store(QAX_LOCK_HELD);
    QAX_QueueUnlock(q);
    return c;
  }
  QAX_COMMAND *next = c->next;
  if (next && next->type == QAX_CT_ATOMIC_LOCK) next->w1.lock = nullptr;
  q->head = next;
  if (q->tail == c) q->tail = nullptr;
  if (!q->head) q->notEmpty.reset();
  c->next = nullptr;
  // An unlock closes its group as it leaves the queue, under the queue's
  // mutex: the lock it names (still queued behind it) is never reached from
  // outside the queue, so emptying the queue before the unlock's hook has
  // run frees that lock safely.
  if (c->type == QAX_CT_ATOMIC_UNLOCK && c->w1.lock) {
    --c->w1.lock->w2.depth;
    c->w1.lock = nullptr;
  }
  validate(q, "QAX_QueueTake(): Dequeued head");
  QAX_QueueUnlock(q);
  return c;
}

int QAX_QueueIsEmpty(QAX_QUEUE *q) {
  if (!QAX_QueueLock(q)) return 0;
  int empty = q->head == nullptr;
  QAX_QueueUnlock(q);
  return empty;
}

void QAX_QueueEmpty(QAX_QUEUE *q) {
  if (!QAX_QueueLock(q)) return;
  QAX_COMMAND *c = q->head;
  q->head = q->tail = nullptr;
  while (c) {
    QAX_COMMAND *next = c->next;
    c->next = nullptr;
    if (c->hold.load() == QAX_LOCK_HELD) {
      // The interpreter waits on this lock: it is woken first, and only
      // when it has not let go of the lock by then does the lock pass to
      // it, to be freed after its wait. Either way one owner frees it,
      // after the last use of its event.
      QAXCommandIsSynchronous(c);
      int held = QAX_LOCK_HELD;
      if (!c->hold.compare_exchange_strong(held, QAX_LOCK_DROPPED)) QAX_CommandFree(c);
    } else {
      QAX_CommandFree(c);
    }
    c = next;
  }
  q->notEmpty.reset();
  QAX_QueueUnlock(q);
}

void QAX_QueueClose(QAX_QUEUE *q) {
  if (!QAX_QueueLock(q)) return;
  q->state = 0;
  QAX_QueueEmpty(q);
  QAX_QueueUnlock(q);
}

void QAX_QueueDestroy(QAX_QUEUE *q) {
  if (!q) return;
  QAX_QueueClose(q);
  std::unique_ptr<QAX_QUEUE> owned(q);
}

void QAX_QueueApplyBreakpoints(QAX_QUEUE *q) {
  if (!QAX_QueueLock(q)) return;
  if (q->state & QAX_QUEUE_TAKE_OPEN) {
    for (QAX_COMMAND *c = q->head; c; c = c->next)
      if (c->type == QAX_CT_UPDATE_BREAKPOINT) {
        if (c->execute) c->execute(c);
        QAX_CommandNullify(c);
      }
  }
  QAX_QueueUnlock(q);
}
