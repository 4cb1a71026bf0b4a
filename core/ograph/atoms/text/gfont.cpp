// JIXgrFont: INIT, SETPROPERTY, GETPROPERTY, CLEANUP, the restore fix-up,
// the default font of the texts and the realisation of a font in a device
// context (NAME, then SUBSTITUTE, then the built-in "Helvetica").
#include "ograph/atoms/text/gfont.hpp"

#include <cstring>

#include "ograph/roi/itprop.hpp"
#include "ograph/scene/class_table.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The three masks mark which methods accept a table entry. A set entry carries 1 | 2 = 3 and so
// matches both the INIT mask 1 and the SETPROPERTY mask 2, while GETPROPERTY entries carry 4
// alone.
constexpr int kMaskInit = 1;
constexpr int kMaskSet = 2;
constexpr int kMaskGet = 4;
constexpr float kThickMax = 10.0f;
constexpr const char *kBuiltinFont = "Helvetica";

// Id 0 stands for no variable and gives null without a lookup. Callers keep ids across calls that
// may delete heap variables and turn them back into pointers here.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

void delete_if_live(JIX_HVID id) {
  if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

void store_float(JIX_VPTR out, float v) { JIX_StoreScalar(out, JIX_TYP_FLOAT, &v); }

// SETPROPERTY, GETPROPERTY and CLEANUP reach their object through this, so a font read back from a
// file gets its fix-up before the method touches its fields.
JIX_HEAPVAR *self_restored(JIX_VPTR v) {
  JIX_HEAPVAR *self = self_of(v);
  JIX_grFontRestore(self, 0, MSG_LONGJMP, nullptr);
  return self;
}

}  // namespace

const JIX_KW_ITEM *gr_font_set_table() {
// Each entry pairs a value field with its _given flag. The flag lets SETPROPERTY tell an omitted
// keyword from one passed as zero.
#define E(k, t, f, field) \
  { k, t, kMaskInit | kMaskSet, f, JIX_KW_OFFSET(GrFontSetKw, field##_given), JIX_KW_OFFSET(GrFontSetKw, field) }
  static const JIX_KW_ITEM t[] = {
      E("NAME", JIX_TYP_STRING, 0, name),
      E("SIZE", JIX_TYP_FLOAT, 0, size),
      E("SUBSTITUTE", JIX_TYP_STRING, 0, substitute),
      E("THICK", JIX_TYP_FLOAT, 0, thick),
      E("UVALUE", 0, JIX_KW_VIN, uvalue),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef E
  return t;
}

const JIX_KW_ITEM *gr_font_get_table() {
// Output entries have no _given field: an output that was not asked for stays null, and
// JIX_grFontGetProperty tests for that.
#define O(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GrFontGetKw, field) }
  static const JIX_KW_ITEM t[] = {
      O("ALL", all),
      O("NAME", name),
      O("SIZE", size),
      O("SUBSTITUTE", substitute),
      O("THICK", thick),
      O("UVALUE", uvalue),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef O
  return t;
}

// The offset is found by tag name in the instance's own definition, so the view also fits a class
// that places other fields before the font part. The pointer goes straight into the instance data.
GrFontView *gr_font_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRFONT_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrFontView *>(obj->var.value.s.arr->data + off);
}

JIX_VPTR gr_font_init(int argc, JIX_VPTR argv[], char *argk) {
  // The object stays at index 0 of the plain arguments, so the optional font name is argv[1] in
  // JIX_grFontInit.
  auto &&[kw, plain, n] = KwArgs<GrFontSetKw>(argc, argv, argk, gr_font_set_table(), kMaskInit);
  return JIX_GettmpLong(JIX_grFontInit(self_of(argv[0]), n, plain.data(), &kw, MSG_LONGJMP, nullptr));
}

void gr_font_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrFontSetKw>(argc, argv, argk, gr_font_set_table(), kMaskSet);
  JIX_grFontSetProperty(self_restored(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void gr_font_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GrFontGetKw>(argc, argv, argk, gr_font_get_table(), kMaskGet);
  JIX_grFontGetProperty(self_restored(argv[0]), &kw, kw.all, MSG_LONGJMP, nullptr);
}

void gr_font_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_grFontCleanup(self_restored(argv[0]), MSG_LONGJMP, nullptr);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_grFontSessionReset(JIX_HEAPVAR *) { JIX_FTShutdown(); }

void JIX_grFontRegisterReset(void) {
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXGRFONT()) JIX_ObjSetSessionResetFunc(sdef, JIX_grFontSessionReset);
}

// Without init the instance is returned raw and holds no FreeType use. With it, a zeroed keyword
// record and a null argv leave the defaults of JIX_grFontInit unchanged.
JIX_HEAPVAR *JIX_grFontCreateDefault(int init) {
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(ident_predef(kPredef_JIXGRFONT));
  if (!sdef) return nullptr;
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  JIX_HEAPVAR *font = heap_hold_temp(JIX_TYP_OBJREF, tmp);
  if (!init) return font;
  // The id is kept because a failed INIT runs the cleanup, after which the font pointer may no
  // longer be valid.
  const JIX_HVID id = font->hvid;
  GrFontSetKw kw{};
  JIX_ERRSTATE es{};
  if (!JIX_grFontInit(font, 1, nullptr, &kw, MSG_RET, &es)) {
    delete_if_live(id);
    return nullptr;
  }
  return live(id);
}

int JIX_grFontInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, GrFontSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // The FreeType use is taken up front so that the cleanup of a failed
  // INIT gives back exactly what was taken.
  JIX_FTInit();
  // The cleanup reports with MSG_INFO and no error state of its own, so the error already held in
  // es is the one raised afterwards. The 0 is returned only when action lets the throw return.
  auto fail = [&]() -> int {
    if (JIX_HEAPVAR *self = live(id)) JIX_grFontCleanup(self, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  // The defaults are written before any argument is looked at, so a failure on the name already
  // finds complete fields to clean up.
  GrFontView *f = gr_font_part(obj);
  f->version = kFontVersion;
  f->fontflags = kFontChanged;
  f->hershey = 0;
  it_set_text(f->name, kBuiltinFont);
  f->size = 12.0f;
  it_set_text(f->substitute, kBuiltinFont);
  f->thick = 1.0f;
  f->id = 0;
  f->uvalue = 0;
  if (argc >= 2 && argv && argv[1]) {
    JIX_VPTR v = argv[1];
    if (v->type != JIX_TYP_STRING) {
      JIX_MessageSyscode2(JIX_M_REQSTR, 0, 0, MSG_SUPPRESS, es, JIX_VarName(v));
      return fail();
    }
    // An array argument supplies its first element as the name.
    const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                     : &v->value.str;
    it_set_text(f->name, it_text(*s));
    f->hershey = JIX_DSParseHersheyFontName(it_text(f->name));
  }
  // Errors are suppressed and come back through failed, so that fail() can clean up before
  // anything is raised.
  int failed = 0;
  JIX_grFontSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (failed) return fail();
  return 1;
}

// A bad value does not stop the call: the other keywords are still applied and the recorded error
// is raised at the end.
void JIX_grFontSetProperty(JIX_HEAPVAR *obj, GrFontSetKw *kw, int, int *error_flag, int action,
                           JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  const JIX_HVID id = obj->hvid;
  GrFontView *f = gr_font_part(obj);
  if (kw->name_given) {
    it_set_text(f->name, it_text(kw->name));
    f->hershey = JIX_DSParseHersheyFontName(it_text(f->name));
    // Clearing the choice bits makes the next realisation start again from NAME. SIZE and THICK
    // leave them alone, since they do not affect which name can be selected.
    f->fontflags = (f->fontflags | kFontChanged) & ~kFontChoiceMask;
  }
  if (kw->size_given) {
    if (kw->size > 0.0f) {
      f->size = kw->size;
      f->fontflags |= kFontChanged;
    } else {
      errors.record(JIX_M_KEYWORD_BADVAL, "SIZE");
    }
  }
  if (kw->substitute_given) {
    it_set_text(f->substitute, it_text(kw->substitute));
    f->fontflags = (f->fontflags | kFontChanged) & ~kFontChoiceMask;
  }
  if (kw->thick_given) {
    const float t = kw->thick;
    // Clamps to 0 through 10: 12 becomes 10 and -1 becomes 0. A NaN fails both comparisons and
    // becomes 0 too.
    f->thick = t > kThickMax ? kThickMax : (t >= 0.0f ? t : 0.0f);
    f->fontflags |= kFontChanged;
  }
  if (kw->uvalue_given && kw->uvalue) {
    const JIX_HVID old = f->uvalue;
    // The field is emptied before the delete, so it does not name a deleted variable at any point.
    // An undefined UVALUE stops here and simply removes the old value.
    f->uvalue = 0;
    delete_if_live(old);
    if (kw->uvalue->type != JIX_TYP_UNDEF) {
      const JIX_HVID made = JIX_HeapVarNew(JIX_TYP_PTR, kw->uvalue, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
      // Making the heap variable comes between, so the font part is looked up again from the id
      // instead of using f.
      gr_font_part(JIX_HeapVarHashFind(id))->uvalue = made;
    }
  }
  if (errors.any) {
    if (error_flag) *error_flag = 1;
    // With MSG_SUPPRESS the caller learns of the failure from error_flag and the error state. With
    // another action the error is raised here and the flag goes back to 0, so it is not reported
    // twice.
    if (action != MSG_SUPPRESS) {
      if (error_flag) *error_flag = 0;
      JIX_MessageThrowErrstate(action, errors.es);
    }
  }
}

void JIX_grFontGetProperty(JIX_HEAPVAR *obj, GrFontGetKw *kw, JIX_VPTR all, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  GrFontView *f = gr_font_part(obj);
  if (kw->name) JIX_VarCopy(JIX_StrToSTRING(it_text(f->name)), kw->name);
  // Copying into a caller's variable can run other heap work, so the view is fetched again before
  // further fields are read.
  f = gr_font_part(JIX_HeapVarHashFind(id));
  if (kw->size) store_float(kw->size, f->size);
  if (kw->substitute) JIX_VarCopy(JIX_StrToSTRING(it_text(f->substitute)), kw->substitute);
  f = gr_font_part(JIX_HeapVarHashFind(id));
  if (kw->thick) store_float(kw->thick, f->thick);
  if (kw->uvalue) {
    JIX_HEAPVAR *held = live(f->uvalue);
    if (held && held->var.type != JIX_TYP_UNDEF) {
      JIX_VarCopy(&held->var, kw->uvalue);
    } else if (kw->uvalue->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) {
      JIX_MessageSyscode2(JIX_M_NOEXPR, 0, 0, action, errstate, JIX_VarName(kw->uvalue));
      return;
    } else {
      JIX_Delvar(kw->uvalue);
    }
  }
  if (!all) return;
  // A tag's type slot takes a small type code cast to a pointer in place of a nested structure
  // definition.
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("SIZE"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {const_cast<char *>("SUBSTITUTE"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("THICK"), nullptr, type(JIX_TYP_FLOAT), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_MEMINT one = 1;
  JIX_VPTR out = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  UCHAR *data = make_anonymous_temp(tags, 1, &one, &out, &sdef);
  f = gr_font_part(JIX_HeapVarHashFind(id));
  // The index follows the order of tags above: 0 NAME, 1 SIZE, 2 SUBSTITUTE, 3 THICK. Reordering
  // one means reordering the other.
  auto at = [&](int index) { return data + JIX_StructTagInfoByIndex(sdef, index, MSG_LONGJMP, nullptr); };
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(0)), it_text(f->name));
  std::memcpy(at(1), &f->size, sizeof(float));
  it_set_text(*reinterpret_cast<JIX_STRING *>(at(2)), it_text(f->substitute));
  std::memcpy(at(3), &f->thick, sizeof(float));
  JIX_VarCopy(out, all);
}

int JIX_grFontCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // The device caches go first. If they cannot be destroyed the font keeps its strings, user value
  // and FreeType use.
  if (!JIX_igSrcDestDestroyAll(static_cast<JIX_ULONG>(id), action, errstate)) return 0;
  JIX_HEAPVAR *self = live(id);
  if (!self) return 1;
  GrFontView *f = gr_font_part(self);
  const JIX_HVID uvalue = f->uvalue;
  f->uvalue = 0;
  JIX_StrDelete(&f->name, 1);
  JIX_StrDelete(&f->substitute, 1);
  delete_if_live(uvalue);
  // Gives back the use taken by INIT or by the restore.
  JIX_FTRelease();
  return 1;
}

int JIX_grFontRestore(JIX_HEAPVAR *obj, int, int, JIX_ERRSTATE *) {
  // The stale mark makes this run once per restored font; a second pass would take a second
  // FreeType use that the cleanup does not give back.
  if (!obj || !(obj->flags & JIX_HV_STALE)) return 1;
  GrFontView *f = gr_font_part(obj);
  // The saved choice was made in another session, so NAME gets tried again first.
  f->fontflags &= ~kFontChoiceMask;
  JIX_FTInit();
  if (JIX_HEAPVAR *hv = live(f->uvalue)) hv->flags |= JIX_HV_NOAUTO;
  obj->flags &= ~JIX_HV_STALE;
  return 1;
}

int JIX_grFontRealize(JIX_HEAPVAR *font, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, int texture) {
  if (!font || !table || !ctx || !table->SetFont) return 0;
  if (!JIX_grFontRestore(font, 0, MSG_RET, nullptr)) return 0;
  GrFontView *f = gr_font_part(font);
  // The last choice decides where the search starts: 0 and 0x4 start at NAME, 0x8 at SUBSTITUTE
  // and 0xC at the built-in font. Messages appear only for 0, so a font that has already fallen
  // back does not repeat them on each drawing.
  const JIX_LONG s = f->fontflags & kFontChoiceMask;
  // Replaces both choice bits and keeps the others: flags 0x5 with bits 0x8 become 0x9.
  auto choose = [&](JIX_LONG bits) {
    f->fontflags = (f->fontflags & ~kFontChoiceMask) | bits;
    return 1;
  };
  // The context keeps the name pointer: the font's own strings outlive it.
  if (s == 0 || s == kFontChoseName) {
    if (table->SetFont(ctx, it_text(f->name), static_cast<int>(f->hershey), texture)) return choose(kFontChoseName);
    if (s == 0) JIX_Message(JIX_M_CNTLDFONT, MSG_RET, it_text(f->name));
  }
  if (s != kFontChoseBuiltin && f->substitute.slen > 0) {
    const char *sub = it_text(f->substitute);
    if (table->SetFont(ctx, sub, JIX_DSParseHersheyFontName(sub), texture)) return choose(kFontChoseSubstitute);
    if (s == 0) JIX_Message(JIX_M_CNTLDFONT, MSG_RET, sub);
  }
  if (table->SetFont(ctx, kBuiltinFont, JIX_DSParseHersheyFontName(kBuiltinFont), texture))
    return choose(kFontChoseBuiltin);
  if (s == 0) JIX_Message(JIX_M_CNTLDFONT, MSG_RET, kBuiltinFont);
  return 0;
}

}  // extern "C"
