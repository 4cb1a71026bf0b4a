// Accelerator strings and image blending (widgets_accel.hpp).
#include "widgets/widgets_accel.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "widgets/widgets.hpp"
#include "windows/controls/w_accel.hpp"

namespace {

// The key-name table; codes are the platform's virtual-key codes.
struct KeyName {
  const char *name;
  int code;
  // A true value makes JIX_WidgetParseAccelerator refuse the key unless ALT, CTRL or SHIFT stands
  // before it.
  bool needs_modifier;
};
// Order matters where two names share a code: the first one is the name JIX_WinAccelKeyName
// reports, so 0x21 reads back as Prior and 0x22 as Next.
constexpr KeyName kKeyNames[] = {
    {"BackSpace", 0x08, true},     {"Tab", 0x09, true},
    {"Space", 0x20, true},         {"NumPad0", 0x60, true},
    {"NumPad1", 0x61, true},       {"NumPad2", 0x62, true},
    {"NumPad3", 0x63, true},       {"NumPad4", 0x64, true},
    {"NumPad5", 0x65, true},       {"NumPad6", 0x66, true},
    {"NumPad7", 0x67, true},       {"NumPad8", 0x68, true},
    {"NumPad9", 0x69, true},       {"NumPadMultiply", 0x6A, true},
    {"NumPadAdd", 0x6B, true},     {"NumPadSubtract", 0x6D, true},
    {"NumPadDecimal", 0x6E, true}, {"NumPadDivide", 0x6F, true},
    {"Return", 0x0D, false},       {"Escape", 0x1B, false},
    {"Prior", 0x21, false},        {"PageUp", 0x21, false},
    {"Next", 0x22, false},         {"PageDown", 0x22, false},
    {"End", 0x23, false},          {"Home", 0x24, false},
    {"Left", 0x25, false},         {"Right", 0x27, false},
    {"Up", 0x26, false},           {"Down", 0x28, false},
    {"Insert", 0x2D, false},       {"Del", 0x2E, false},
    {"F1", 0x70, false},           {"F2", 0x71, false},
    {"F3", 0x72, false},           {"F4", 0x73, false},
    {"F5", 0x74, false},           {"F6", 0x75, false},
    {"F7", 0x76, false},           {"F8", 0x77, false},
    {"F9", 0x78, false},           {"F10", 0x79, false},
    {"F11", 0x7A, false},          {"F12", 0x7B, false},
};
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 44, "the 44 key names");

// A token is cut to 31 characters. The longest key names have 14, so a cut token can't turn into a
// valid name.
constexpr int kTokenSize = 32;

// The message unwinds, so code after a call to this runs only for well-formed text.
void malformed() { JIX_Message(JIX_M_WIDGET_BADACCEL, MSG_LONGJMP); }

}  // namespace

// Reads one token per call: "Ctrl + F4" gives "Ctrl", "+", "F4", then null. The cursor moves past
// the whole token even when the copy in buffer is cut short.
char *JIX_WidgetAccelNextToken(const char **cursor, char *buffer, int size) {
  const char *p = *cursor;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) {
    *cursor = p;
    return nullptr;
  }
  const char *start = p;
  // A plus sign ends its token at once and a word stops before one, so "Ctrl+A" splits into three
  // tokens without any white space.
  if (*p == '+')
    ++p;
  else
    while (*p && *p != '+' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  *cursor = p;
  // With no room even for the NUL, the token is still consumed and buffer is returned unwritten,
  // so the result is not mistaken for the end of the text.
  if (size < 1) return buffer;
  const size_t n = std::min(static_cast<size_t>(p - start), static_cast<size_t>(size - 1));
  std::memcpy(buffer, start, n);
  buffer[n] = '\0';
  return buffer;
}

int JIX_WinAccelKeyLookup(const char *token, int *needs_modifier) {
  for (const KeyName &k : kKeyNames)
    if (strcasecmp(token, k.name) == 0) {
      *needs_modifier = k.needs_modifier ? 1 : 0;
      return k.code;
    }
  // A one-character token becomes its upper-case character code: "a" gives 0x41.
  if (token[0] && !token[1]) {
    *needs_modifier = 1;
    return std::toupper(static_cast<unsigned char>(token[0]));
  }
  // 0 means no such key, also for an empty token; *needs_modifier is then left as it was.
  return 0;
}

const char *JIX_WinAccelKeyName(int code) {
  for (const KeyName &k : kKeyNames)
    if (k.code == code) return k.name;
  return nullptr;
}

// Counts modifiers and plus signs while reading, then checks the totals. "Ctrl+Shift+A" ends with
// ctrl 1, shift 1, plus 2 and code 0x41, and stores kAccelCtrl | kAccelShift. *modifiers is
// written only on success.
void JIX_WidgetParseAccelerator(const char *text, unsigned *modifiers, char *key, int key_size) {
  if (key_size > 0) key[0] = '\0';
  int alt = 0, ctrl = 0, shift = 0, plus = 0, code = 0, needs_modifier = 0;
  // after_modifier is true only between a modifier word and its plus sign, which is how "+A" and
  // "Ctrl++A" are caught.
  bool bad = false, after_modifier = false;
  // Null text reads as empty, finds no key and so ends as malformed.
  const char *cursor = text ? text : "";
  char token[kTokenSize];
  while (JIX_WidgetAccelNextToken(&cursor, token, sizeof token)) {
    if (std::strcmp(token, "+") == 0) {
      // A plus sign must directly follow a modifier and come before the key, so "A+Ctrl" fails
      // here.
      if (!after_modifier || code) bad = true;
      after_modifier = false;
      ++plus;
    } else if (strcasecmp(token, "ALT") == 0) {
      ++alt;
      after_modifier = true;
    } else if (strcasecmp(token, "CTRL") == 0) {
      ++ctrl;
      after_modifier = true;
    } else if (strcasecmp(token, "SHIFT") == 0) {
      ++shift;
      after_modifier = true;
    } else if (!code && (code = JIX_WinAccelKeyLookup(token, &needs_modifier)) != 0) {
      after_modifier = false;
    } else {
      // An unknown word lands here, and so does a second key, because the lookup above is skipped
      // once code is set.
      bad = true;
    }
    if (bad) break;
  }
  // The plus count catches what the loop lets through: "Ctrl A" has one modifier and no plus sign.
  // A missing key, as in "Ctrl+", and a repeated modifier fail here too.
  if (bad || !code || alt > 1 || ctrl > 1 || shift > 1 || plus != alt + ctrl + shift) malformed();
  if (needs_modifier && !(alt || ctrl || shift)) JIX_Message(JIX_M_WIDGET_BADACCELMOD, MSG_LONGJMP);
  *modifiers = (alt ? kAccelAlt : 0) | (ctrl ? kAccelCtrl : 0) | (shift ? kAccelShift : 0);
  // The code is stored as a char and may come out negative above 0x7F; matches() casts it back to
  // UCHAR before comparing. With key_size 1 no NUL follows.
  if (key_size > 0) key[0] = static_cast<char>(code);
  if (key_size > 1) key[1] = '\0';
}

JIX_VPTR JIX_WidgetBlendImageAlpha(JIX_VPTR image, int red, int green, int blue) {
  if (!image || image->type != JIX_TYP_BYTE || !(image->flags & JIX_VAR_ARRAY)) return nullptr;
  const JIX_ARRAY *a = image->value.arr;
  if (a->n_dim != 3 || a->dim[2] != 4) return nullptr;
  // The planes lie one after the other, n bytes each: colour c starts at c * n and alpha at 3 * n.
  JIX_MEMINT dims[3] = {a->dim[0], a->dim[1], 3};
  const JIX_MEMINT n = dims[0] * dims[1];
  JIX_VPTR out = nullptr;
  // No fill is asked for because the loops below write each byte of the result.
  auto *dst = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_NONE, &out));
  const UCHAR *src = a->data;
  const int background[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    for (JIX_MEMINT i = 0; i < n; ++i) {
      const int alpha = src[3 * n + i], v = src[c * n + i];
      // The two quotients are truncated separately, so equal colours can lose one: 100 over 100 at
      // alpha 128 gives 49 + 50 = 99. With a background in 0..255 the sum stays within a byte.
      dst[c * n + i] = static_cast<UCHAR>(background[c] * (255 - alpha) / 255 + v * alpha / 255);
    }
  return out;
}

// ---- Ignored accelerators --------------------------------------------------------

namespace {

constexpr const char *kDeceleratorPurpose = "Decelerator Data";
constexpr const char *kAcceleratorPurpose = "Accelerator Data";

bool sensitive(WIDGET_REC *w) {
  const JIX_WSI_TABLE &t = jix::wsi();
  // A table without the slot counts every button as sensitive.
  return t.GetSensitive ? t.GetSensitive(w) != 0 : true;
}

// Modifiers must be equal as a whole: an entry for Ctrl+S does not match a button with
// Ctrl+Shift+S.
bool matches(const DECELERATOR_DATA *d, const WIDGET_REC *button) {
  if (d->ignore_all) return true;
  const auto &n = button->native.button;
  for (int i = 0; i < d->entry_count; ++i)
    if (static_cast<UCHAR>(d->entries[i].key[0]) == n.accel_key && d->entries[i].modifiers == n.accel_modifiers)
      return true;
  return false;
}

}  // namespace

DECELERATOR_DATA *JIX_WidgetIgnoredAccelData(WIDGET_REC *w, DECELERATOR_DATA ***place) {
  if (!w) return nullptr;
  DECELERATOR_DATA **field = nullptr;
  switch (w->type) {
    case WIDGET_T_DRAW: field = &w->area.draw.ignored_accels; break;
    case WIDGET_T_TEXT:
    case WIDGET_T_COMBOBOX:
    case WIDGET_T_TABLE:
    case WIDGET_T_PROPERTYSHEET: field = &w->area.typed.ignored_accels; break;
    default: return nullptr;
  }
  // The address is given out even when the field is null; JIX_WidgetSetIgnoredAccels relies on
  // this to store a first record.
  if (place) *place = field;
  return *field;
}

// The field is overwritten without freeing what it held, so an earlier record must be restored and
// freed first, as JIX_WidgetControlIgnoreAccels does.
int JIX_WidgetSetIgnoredAccels(WIDGET_REC *w, JIX_VPTR value) {
  DECELERATOR_DATA **field = nullptr;
  JIX_WidgetIgnoredAccelData(w, &field);
  if (!field) return 0;
  *field = nullptr;
  if (!value) return 0;
  int16_t ignore_all = 0;
  JIX_MEMINT count = 0;
  if (value->type == JIX_TYP_STRING) {
    count = (value->flags & JIX_VAR_ARRAY) ? value->value.arr->n_elts : 1;
  } else {
    if (value->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
    if (static_cast<int16_t>(JIX_LongScalar(value)) != 1) return 0;
    ignore_all = 1;
  }
  // The record is hung on the widget before any string is parsed, so that
  // JIX_WidgetFreeIgnoredAccels can still find it after a parse error.
  auto *d = static_cast<DECELERATOR_DATA *>(JIX_MemAllocMSG_LONGJMP(sizeof(DECELERATOR_DATA), kDeceleratorPurpose));
  *d = DECELERATOR_DATA{};
  d->ignore_all = ignore_all;
  *field = d;
  // entries stays null here; matches() answers from ignore_all before it would read them.
  if (ignore_all) return 1;
  d->entries = static_cast<ACCELERATOR_DATA *>(
      JIX_MemAllocMSG_LONGJMP(sizeof(ACCELERATOR_DATA) * static_cast<size_t>(count), kAcceleratorPurpose));
  std::memset(d->entries, 0, sizeof(ACCELERATOR_DATA) * static_cast<size_t>(count));
  const JIX_STRING *texts = (value->flags & JIX_VAR_ARRAY)
                                ? reinterpret_cast<const JIX_STRING *>(value->value.arr->data)
                                : &value->value.str;
  for (JIX_MEMINT i = 0; i < count; ++i) {
    // The copy supplies the terminating NUL the parser needs. An empty element becomes empty text,
    // which the parser refuses.
    const std::string text = texts[i].slen > 0 ? std::string(texts[i].s, static_cast<size_t>(texts[i].slen)) : "";
    unsigned modifiers = 0;
    char key = 0;
    JIX_WidgetParseAccelerator(text.c_str(), &modifiers, &key, 1);
    // Counted only once parsed: a refused string leaves no partial entry.
    d->entries[i].modifiers = static_cast<uint16_t>(modifiers);
    d->entries[i].key[0] = key;
    d->entry_count = static_cast<int16_t>(i + 1);
  }
  return 1;
}

// Suspended buttons still point to the record through suspend_owner, so JIX_WidgetRestoreAccels
// has to run before this.
void JIX_WidgetFreeIgnoredAccels(WIDGET_REC *w) {
  DECELERATOR_DATA **field = nullptr;
  DECELERATOR_DATA *d = JIX_WidgetIgnoredAccelData(w, &field);
  if (!d) return;
  if (d->entries) JIX_MemFree(d->entries, kAcceleratorPurpose, MSG_RET);
  JIX_MemFree(d, kDeceleratorPurpose, MSG_RET);
  *field = nullptr;
}

void JIX_WidgetSuspendAccels(WIDGET_REC *w) {
  if (DECELERATOR_DATA *d = JIX_WidgetIgnoredAccelData(w, nullptr)) JIX_WidgetSuspendAccelsInTree(w->top, d);
}

// Walks the subtree, parents first, and pushes each matching button on the front of d's list.
// suspend_mark keeps a button from being linked twice.
void JIX_WidgetSuspendAccelsInTree(WIDGET_REC *w, DECELERATOR_DATA *d) {
  if (w->type == WIDGET_T_BUTTON && w->native.button.accel_key && !w->area.button.suspend_mark && sensitive(w) &&
      matches(d, w)) {
    JIX_WinButtonAccelerator(w, 0);
    auto &link = w->area.button;
    if (d->suspended) d->suspended->area.button.suspend_prev = w;
    link.suspend_prev = nullptr;
    link.suspend_next = d->suspended;
    link.suspend_mark = 1;
    link.suspend_owner = d;
    d->suspended = w;
  }
  for (WIDGET_REC *c = w->child; c; c = c->sibling) JIX_WidgetSuspendAccelsInTree(c, d);
}

DECELERATOR_DATA *JIX_WidgetRestoreAccels(WIDGET_REC *w) {
  DECELERATOR_DATA *d = JIX_WidgetIgnoredAccelData(w, nullptr);
  if (!d) return nullptr;
  for (WIDGET_REC *b = d->suspended, *next; b; b = next) {
    auto &link = b->area.button;
    // The next pointer is read before the link is cleared, since clearing wipes it.
    next = link.suspend_next;
    link = {};
    // A button that became insensitive while suspended leaves the list but doesn't get its
    // accelerator back here.
    if (sensitive(b)) JIX_WinButtonAccelerator(b, 1);
  }
  d->suspended = nullptr;
  return d;
}

void JIX_WidgetUnlinkSuspendedAccel(WIDGET_REC *b) {
  auto &link = b->area.button;
  // Does nothing for a button on no list, so it can be called for any button.
  if (link.suspend_mark != 1) return;
  // Without a predecessor the button is the head, and the owner's list start moves on instead.
  if (link.suspend_prev)
    link.suspend_prev->area.button.suspend_next = link.suspend_next;
  else if (link.suspend_owner)
    link.suspend_owner->suspended = link.suspend_next;
  if (link.suspend_next) link.suspend_next->area.button.suspend_prev = link.suspend_prev;
  link = {};
}

void JIX_WidgetControlIgnoreAccels(WIDGET_REC *w, JIX_VPTR value) {
  DECELERATOR_DATA **field = nullptr;
  JIX_WidgetIgnoredAccelData(w, &field);
  if (!field) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "IGNORE_ACCELERATORS");
  // Restoring needs the old record's list, so it comes before the free. The new record takes
  // effect at once only if w has the focus.
  JIX_WidgetRestoreAccels(w);
  JIX_WidgetFreeIgnoredAccels(w);
  if (JIX_WidgetSetIgnoredAccels(w, value) && JIX_WinWidgetHasFocus(w)) JIX_WidgetSuspendAccels(w);
}
