// The frame every extension module is written in: its routine tables and
// message block, the definition of its classes, the guard every method body
// runs under, RAII holders for what a method borrows from the core (keyword
// records, temporaries, core memory, heap marks), calls into the language,
// and a test hook that counts the module's loads and named events.
//
// Only the core's exported interface is used (jix_export.h); the core's
// unwinding is the C++ exception jix::MessageUnwind (jix_unwind.hpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "jix_export.h"
#include "export/jix_unwind.hpp"

namespace jixmod {

// ---- Routine tables ----------------------------------------------------

// A routine record for a module's table. Names are upper case; a method is
// "CLASS::METHOD" and counts SELF among its arguments.
template <class R>
constexpr JIX_SYSFUN_DEF2 routine(R code, const char *name, uint16_t min, uint16_t max, uint32_t flags = 0) {
  return JIX_SYSFUN_DEF2{
      reinterpret_cast<JIX_SYSRTN_GENERIC>(code), const_cast<char *>(name), min, max, flags, nullptr};
}
constexpr uint32_t kKeywords = JIX_SYSFUN_DEF_F_KEYWORDS;

// Registers the functions and then, when that succeeded, the procedures:
// JIX_Load's last step. 1 when both succeeded.
int register_routines(JIX_SYSFUN_DEF2 *functions, int n_functions, JIX_SYSFUN_DEF2 *procedures, int n_procedures);

// ---- Classes -------------------------------------------------------------

// A tag of a class's instance structure.
inline JIX_STRUCT_TAG_DEF tag(const char *name, int type) {
  return JIX_STRUCT_TAG_DEF{const_cast<char *>(name), nullptr, reinterpret_cast<void *>(static_cast<intptr_t>(type)),
                            0};
}
// The included structure of a superclass, as the first entry of a list.
inline JIX_STRUCT_TAG_DEF inherits(const char *super) {
  return JIX_STRUCT_TAG_DEF{const_cast<char *>(super), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS};
}
inline JIX_STRUCT_TAG_DEF end_of_tags() { return JIX_STRUCT_TAG_DEF{nullptr, nullptr, nullptr, 0}; }

// The offset of a tag from the tag base (the start of the structure when
// base is null). An unknown tag raises with MSG_LONGJMP.
inline JIX_MEMINT tag_offset(JIX_STRUCT_DEF *sdef, const char *base, const char *name) {
  return JIX_StructTagInfoByName(sdef, name, MSG_LONGJMP, nullptr) -
         (base ? JIX_StructTagInfoByName(sdef, base, MSG_LONGJMP, nullptr) : 0);
}

// Defines the instance structure of a class (name in upper case) from its
// null-ended tag list and gives it a class record when no included
// superclass made one. Failures raise with MSG_LONGJMP.
JIX_STRUCT_DEF *define_class(const char *name, JIX_STRUCT_TAG_DEF *tags);

// ---- Messages ------------------------------------------------------------

// A message block over a table that lives as long as the process.
// Entry i is raised with code -i.
class MessageBlock {
 public:
  // JIX_MessageDefineBlock; false (after the core's report) when refused.
  bool define(const char *name, JIX_MSG_ENTRY *entries, int count);
  JIX_MSG_BLOCK handle() const { return block_; }
  template <class... A> void raise(int code, int action, A... args) const {
    JIX_MessageFromBlock(block_, code, action, args...);
  }
  template <class... A> [[noreturn]] void fail(int code, A... args) const {
    JIX_MessageFromBlock(block_, code, MSG_LONGJMP, args...);
    std::terminate();  // MSG_LONGJMP does not return
  }

 private:
  JIX_MSG_BLOCK block_ = nullptr;
};

// ---- The method guard ----------------------------------------------------

// Runs a method body. The core's unwind passes untouched (whatever the body
// holds is released by its RAII holders on the way). Any other exception is
// handed to translate, called inside the catch block, which reports it
// through the module's block (normally with MSG_LONGJMP); when translate
// returns, unknown(), which must raise, reports the exception as unknown.
// An exception of the core's allocator (std::bad_alloc) is the core's -155.
template <class Body, class Translate, class Unknown>
auto guard(Body &&body, Translate &&translate, Unknown &&unknown) -> decltype(body()) {
  try {
    return body();
  } catch (const jix::MessageUnwind &) {
    throw;
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "module allocation");
  } catch (...) {
    translate(std::current_exception());
    unknown();
  }
  std::terminate();  // every path above raises
}

// Whether the user's interrupt key (or another thread) asked the running
// program to stop: for a wait of a module that the core cannot break into.
inline bool interrupt_requested() { return JIX_BailOut(0) != 0; }

// Whether the calling thread's stack has less than reserve bytes left (the
// core's measure, JIX_ThreadStackShort): for work that nests as deep as its
// data, to refuse the data before the stack runs out.
inline bool stack_short(size_t reserve) { return JIX_ThreadStackShort(reserve) != 0; }

// ---- RAII holders ----------------------------------------------------------

// Runs JIX_KWFree when it goes, on every way out, once keyword processing
// asked for it (the base of the two keyword holders below).
class KeywordRelease {
 public:
  KeywordRelease() = default;
  KeywordRelease(const KeywordRelease &) = delete;
  KeywordRelease &operator=(const KeywordRelease &) = delete;
  ~KeywordRelease() {
    if (armed_) JIX_KWFree();
  }

 protected:
  void arm(bool asked) { armed_ = asked; }

 private:
  bool armed_ = false;
};

// A keyword record filled by JIX_KWProcessByOffset.
template <class Record> struct Keywords : Record, KeywordRelease {
  Keywords() { std::memset(static_cast<Record *>(this), 0, sizeof(Record)); }
  // Processes the call's keywords with the table and mask; returns the
  // count of positional arguments copied into plain (when given).
  int process(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, int mask = 1,
              JIX_VPTR *plain = nullptr) {
    int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, mask, static_cast<Record *>(this));
    arm(this->_jix_kw_free != 0);
    return n;
  }
};

// The keywords of a table whose entries name their own targets (a table
// made at run time), filled by JIX_KWProcessByAddr.
struct AddrKeywords : KeywordRelease {
  int process(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, int mask = 1,
              JIX_VPTR *plain = nullptr) {
    int free_flag = 0;
    int n = JIX_KWProcessByAddr(argc, argv, argk, table, plain, mask, &free_flag);
    arm(free_flag != 0);
    return n;
  }
};

// A temporary variable, returned to the pool unless handed on.
class Temp {
 public:
  Temp() = default;
  explicit Temp(JIX_VPTR v) : v_(v) {}
  ~Temp() { reset(); }
  Temp(Temp &&o) noexcept : v_(std::exchange(o.v_, nullptr)) {}
  Temp &operator=(Temp &&o) noexcept {
    if (this != &o) {
      reset();
      v_ = std::exchange(o.v_, nullptr);
    }
    return *this;
  }
  Temp(const Temp &) = delete;
  Temp &operator=(const Temp &) = delete;
  JIX_VPTR get() const { return v_; }
  JIX_VPTR *out() {
    reset();
    return &v_;
  }
  JIX_VPTR release() { return std::exchange(v_, nullptr); }
  void reset() {
    if (v_) JIX_Deltmp(std::exchange(v_, nullptr));
  }
  // A temporary only when v is one (a converted argument), else nothing.
  static Temp if_temp(JIX_VPTR converted, JIX_VPTR original) {
    return Temp(converted != original ? converted : nullptr);
  }

 private:
  JIX_VPTR v_ = nullptr;
};

// Heap marks held for a scope: set on an existing heap variable, cleared on
// every way out if it still exists and the bits were not set before.
class HeapMark {
 public:
  HeapMark(JIX_HVID id, uint32_t bits);
  ~HeapMark();
  HeapMark(const HeapMark &) = delete;
  HeapMark &operator=(const HeapMark &) = delete;

 private:
  JIX_HVID id_;
  uint32_t bits_;  // the bits this scope set
};

// ---- Objects and heap variables -------------------------------------------

// The heap identifier an object-reference scalar holds (0 for a null
// reference); a non-object argument raises -778 with MSG_LONGJMP.
JIX_HVID object_id(JIX_VPTR v);
// Whether the object still exists.
bool object_exists(JIX_HVID id);
// OBJ_NEW of the class by name without arguments; the INIT it runs may
// raise. The object reference (null when INIT refused it), a temporary;
// with keep the object's reference counting is turned off first, so that
// dropping the temporary does not destroy it.
Temp new_object(const char *class_name, bool keep = true);
// OBJ_DESTROY of the object when it still exists.
void destroy_object(JIX_HVID id);
// Calls a procedure method of the object with the given arguments (SELF
// not among them) and no keywords.
void call_procedure_method(JIX_HVID id, const char *method, int argc, JIX_VPTR *argv);
// The same as a function method; the result, a temporary, is returned.
Temp call_function_method(JIX_HVID id, const char *method, int argc, JIX_VPTR *argv, char *argk = nullptr);
// Turns off reference counting of the heap variable (HEAP_REFCOUNT,
// /DISABLE): it lives until it is destroyed explicitly.
void disable_refcount(JIX_HVID id);
// Sets the no-save mark (HEAP_NOSAVE).
void set_nosave(JIX_HVID id);

// Calls a language procedure or function by name (upper-cased here) with
// positional arguments and an optional keyword block; raises what the
// called code raises. A function's result is returned as a temporary.
void call_procedure(const char *name, int argc, JIX_VPTR *argv, char *argk = nullptr);
Temp call_function(const char *name, int argc, JIX_VPTR *argv, char *argk = nullptr);

// Reads a string argument: a scalar STRING (else -209 or -200 with
// MSG_LONGJMP, naming the variable), its text (never null).
const char *string_arg(JIX_VPTR v);

// ---- Test hook -----------------------------------------------------------

// Counts one load of the module: JIX_Load calls it first. The count and the
// named event counters are read through the library's exported
// JIX_ModuleTestLoadCount() and JIX_ModuleTestCounter(name), which tests
// look up in the loaded library.
void note_load();
// The routine tables last registered are read back the same way:
// JIX_ModuleTestRoutine(is_function, index), null past the end.
// Adds one to the named event counter (for example a native object freed).
void count_event(const char *name);

}  // namespace jixmod
