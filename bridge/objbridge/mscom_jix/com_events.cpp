// Control events as widget events: the two callbacks the module hands to the
// COM host library. A control's event is described once (an anonymous event
// structure with the widget-event header, its DISPID, its name and one tag
// per parameter that has a language type) and each firing is queued as an
// event of the control's widget.
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "automation.hpp"
#include "com_bridge.hpp"
#include "runtime/memory/process_lifetime.hpp"

namespace jix::mscom {
namespace {

constexpr int kHeaderTags = 5;  // ID, TOP, HANDLER, DISPID, EVENT_NAME

// Which tag each parameter (in declared order) fills, with the tag's type;
// -1 for a parameter without a tag. Kept per definition: the definitions
// live as long as the process, and so does this table, which holds them
// (controls and their events may still be reached while the process ends).
struct Slot {
  int tag = -1;
  int type = JIX_TYP_UNDEF;
};
std::mutex g_slots_lock;
std::map<JIX_STRUCT_DEF *, std::vector<Slot>> &Slots() {
  static jix::ProcessLifetime<std::map<JIX_STRUCT_DEF *, std::vector<Slot>>> table;
  return *table;
}

void *TypeOf(int type) { return reinterpret_cast<void *>(static_cast<intptr_t>(type)); }

bool Simple(int type) {
  return type != JIX_TYP_UNDEF && type != JIX_TYP_PTR && type != JIX_TYP_OBJREF && type != JIX_TYP_STRUCT;
}

// Stores the value of holder (a temporary) into a field of the given type;
// a value of another type is converted to it, and one that does not convert
// leaves the field zero. A pointer or object reference moves into the field.
void StoreField(JIX_VPTR holder, int type, char *field) {
  if (holder->type != type) {
    // A pointer or object that does not fit is released with the holder.
    if (!Simple(holder->type) || !Simple(type)) return;
    JIX_ERRSTATE errstate{};
    JIX_VPTR converted = JIX_VarTypeConvertErrstate(holder, type, MSG_RET, &errstate);
    if (!converted) return;
    StoreField(converted, type, field);
    if (converted != holder) JIX_Deltmp(converted);
    return;
  }
  switch (type) {
    case JIX_TYP_STRING: {
      const JIX_STRING &s = holder->value.str;
      std::string text = s.slen > 0 && s.s ? std::string(s.s, size_t(s.slen)) : std::string();
      JIX_StrStore(reinterpret_cast<JIX_STRING *>(field), text.c_str());
      break;
    }
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF:
      // The reference moves into the field.
      std::memcpy(field, &holder->value.hvid, sizeof(JIX_HVID));
      holder->value.hvid = 0;
      break;
    default: std::memcpy(field, &holder->value, size_t(JIX_TypeSizeFunc(type)));
  }
}

}  // namespace
}  // namespace jix::mscom

using namespace jix::mscom;

void *JIX_ComEventDescribe(char **names, int32_t *vartypes, int32_t count) {
  // The core's identifiers and structures belong to the main thread: an
  // event first fired from another one gets no description.
  if (!JIX_ThreadIsMain()) return nullptr;
  try {
    std::vector<JIX_STRUCT_TAG_DEF> tags(kHeaderTags);
    const char *header[kHeaderTags] = {"ID", "TOP", "HANDLER", "DISPID", "EVENT_NAME"};
    const int header_types[kHeaderTags] = {JIX_TYP_LONG, JIX_TYP_LONG, JIX_TYP_LONG, JIX_TYP_LONG, JIX_TYP_STRING};
    std::set<std::string> used;
    for (int i = 0; i < kHeaderTags; ++i) {
      tags[i].name = const_cast<char *>(header[i]);
      tags[i].type = TypeOf(header_types[i]);
      used.insert(header[i]);
    }
    std::vector<Slot> slots(size_t(count > 0 ? count : 0));
    // Entry count-1 is the first declared parameter.
    for (int32_t p = 0; p < count; ++p) {
      const int32_t i = count - 1 - p;
      const int type = JIX_ComEventTypeOfVarType(VARTYPE(vartypes[i]));
      if (type == JIX_TYP_UNDEF || !names[i] || !names[i][0]) continue;
      JIX_IDENT *id = JIX_IdentHash(names[i], 0, JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
      // A name that cannot be interned, or one a tag already has, is skipped.
      if (!id || !used.insert(id->name).second) continue;
      JIX_STRUCT_TAG_DEF tag{};
      tag.name = id->name;
      tag.type = TypeOf(type);
      slots[size_t(p)] = Slot{int(tags.size()), type};
      tags.push_back(tag);
    }
    tags.push_back(JIX_STRUCT_TAG_DEF{});
    JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal(nullptr, 0, tags.data(), MSG_RET);
    if (!sdef) return nullptr;
    sdef->flags |= JIX_STRUCT_F_NEVER_FREE;
    std::lock_guard<std::mutex> lock(g_slots_lock);
    Slots()[sdef] = std::move(slots);
    return sdef;
  } catch (...) {
    // Nothing of the core's unwinding crosses back into the host library.
    return nullptr;
  }
}

int JIX_ComEventDeliver(void *description, int32_t widget_id, DISPID id, const char *name, VARIANT *args,
                        int32_t count) {
  if (!description || !JIX_ThreadIsMain()) return 0;
  try {
    WIDGET_REC *widget = JIX_WidgetHashFind(nullptr, JIX_ULONG(widget_id));
    if (!widget) return 0;
    auto *sdef = static_cast<JIX_STRUCT_DEF *>(description);
    std::vector<Slot> slots;
    {
      std::lock_guard<std::mutex> lock(g_slots_lock);
      auto it = Slots().find(sdef);
      if (it == Slots().end()) return 0;
      slots = it->second;
    }
    JIX_VPTR event = nullptr;
    char *data = JIX_MakeTempStructVector(sdef, 1, &event, 1);
    struct Freed {
      JIX_VPTR v;
      ~Freed() {
        if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
      }
    } freed{event};
    auto field = [&](int tag) { return data + JIX_StructTagInfoByIndex(sdef, tag, MSG_LONGJMP, nullptr); };
    const JIX_LONG dispid = id;
    std::memcpy(field(3), &dispid, sizeof dispid);
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(field(4)), name ? name : "");
    // The arguments are in reverse order: declared parameter p is args[count-1-p].
    for (int32_t p = 0; p < count && size_t(p) < slots.size(); ++p) {
      if (slots[size_t(p)].tag < 0) continue;
      JIX_VARIABLE value{};
      if (!JIX_ComEventValue(&args[count - 1 - p], &value)) continue;
      // The value (it may own a text or a reference) becomes a temporary,
      // which releases what is left of it.
      JIX_VPTR holder = JIX_Gettmp();
      holder->type = value.type;
      holder->flags = UCHAR(JIX_VAR_TEMP | value.flags);
      holder->value = value.value;
      struct Dropped {
        JIX_VPTR v;
        ~Dropped() { JIX_Deltmp(v); }
      } dropped{holder};
      StoreField(holder, slots[size_t(p)].type, field(slots[size_t(p)].tag));
    }
    JIX_WidgetSendUserEvent(widget, event);
    return 1;
  } catch (...) {
    return 0;
  }
}
