/*
 * Widgets: the widget record and the widget tree, the callback and event
 * records, the creation arguments that the create slots read, and the
 * window-system interface table through which the generic widget layer
 * reaches the native one. Exported entries: the ID lookup, WIDGET_EVENT's
 * entry, the managed-events test and the stub-widget calls through which a
 * native extension builds widgets of its own.
 *
 * Everything here runs on the main thread.
 */
#ifndef JIX_EXPORT_WIDGET_H
#define JIX_EXPORT_WIDGET_H

JIX_BEGIN_DECLS

/* ---- Type codes ----------------------------------------------------------- */

#define WIDGET_T_BASE 0
#define WIDGET_T_BUTTON 1
#define WIDGET_T_SLIDER 2
#define WIDGET_T_TEXT 3
#define WIDGET_T_DRAW 4
#define WIDGET_T_LABEL 5
#define WIDGET_T_LIST 6
#define WIDGET_T_STUB 7
#define WIDGET_T_DROPLIST 8
#define WIDGET_T_TABLE 9
#define WIDGET_T_TAB 10
#define WIDGET_T_TREE 11
#define WIDGET_T_COMBOBOX 12
#define WIDGET_T_PROPERTYSHEET 13
#define WIDGET_T_ACTIVEX 14
#define WIDGET_T_COUNT 15

/* ---- Run-time state bits (state) ------------------------------------------ */

#define WSTATE_REALIZED 0x1ULL
#define WSTATE_MENU 0x2ULL
#define WSTATE_DELAY_DESTROY 0x4ULL
#define WSTATE_CLOSE_PENDING 0x8ULL
#define WSTATE_GROUP_LEADER 0x10ULL
#define WSTATE_GROUP_MEMBER 0x20ULL
#define WSTATE_DESTROYING 0x40ULL
#define WSTATE_MANAGED 0x80ULL
#define WSTATE_ACTIVE_COMMAND 0x100ULL
#define WSTATE_NOTIFY_PENDING 0x200ULL
#define WSTATE_NOTIFIED 0x400ULL
#define WSTATE_TRACKING 0x800ULL
#define WSTATE_UPDATE_OFF 0x1000ULL
#define WSTATE_KILL_REQUEST 0x2000ULL
#define WSTATE_DYNAMIC_RESIZE 0x4000ULL
#define WSTATE_LAID_OUT 0x8000ULL
#define WSTATE_KBRD_FOCUS 0x10000ULL
#define WSTATE_MAPPED 0x20000ULL
#define WSTATE_DROP_TARGET 0x40000ULL
#define WSTATE_SIZE_MOVE 0x80000ULL

/* ---- Option bits of the generic layer (options) ----------------------------
   The native layer keeps further per-type bits in the same word. */

#define WOPT_MENUBAR 0x1ULL
#define WOPT_EXCLUSIVE_BASE 0x10ULL
#define WOPT_TOOLBAR 0x20ULL
#define WOPT_TLB_SIZE_EVENTS 0x200ULL
#define WOPT_ROW_COLUMN 0x1000ULL
#define WOPT_ALIGN_LEFT 0x2000ULL
#define WOPT_ALIGN_CENTER 0x4000ULL
#define WOPT_ALIGN_RIGHT 0x8000ULL
#define WOPT_BASE_ALIGN_LEFT 0x10000ULL
#define WOPT_BASE_ALIGN_CENTER 0x20000ULL
#define WOPT_BASE_ALIGN_RIGHT 0x40000ULL
#define WOPT_GRID_LAYOUT 0x80000ULL
#define WOPT_MODAL 0x400000ULL
#define WOPT_FLOATING 0x1000000ULL
#define WOPT_DIRECT_GRAPHICS 0x4000000ULL
#define WOPT_CONTEXT_EVENTS 0x10000000ULL
#define WOPT_CONTEXT_MENU 0x20000000ULL
#define WOPT_HAS_CONTEXT_MENU 0x40000000ULL
#define WOPT_CONTEXT_MENU_MARK 0x80000000ULL /* set with WOPT_CONTEXT_MENU */
#define WOPT_TLB_ICONIFY_EVENTS 0x100000000ULL
#define WOPT_TLB_MOVE_EVENTS 0x200000000ULL
#define WOPT_TREE_FOLDER 0x2000000000ULL
#define WOPT_TLB_RESIZE_NODRAW 0x100000000000ULL

/* Option bits of the native layer, by the types that carry them. */
#define WOPT_MOTION_EVENTS 0x2ULL               /* DRAW */
#define WOPT_BUTTON_EVENTS 0x4ULL               /* DRAW */
#define WOPT_VIEWPORT_EVENTS 0x8ULL             /* DRAW */
#define WOPT_BITMAP 0x40ULL                     /* BUTTON: shows a bitmap */
#define WOPT_NO_RELEASE 0x80ULL                 /* BUTTON */
#define WOPT_SLIDER_DRAG 0x100ULL               /* SLIDER */
#define WOPT_EDITABLE 0x400ULL                  /* TEXT, COMBOBOX, PROPERTYSHEET */
#define WOPT_ALL_EVENTS 0x800ULL                /* TEXT, TABLE */
#define WOPT_EXPOSE_EVENTS 0x200000ULL          /* DRAW */
#define WOPT_KEYBOARD_EVENTS 0x800000000ULL     /* DRAW */
#define WOPT_KEYBOARD_EVENTS_2 0x1000000000ULL  /* DRAW */
#define WOPT_DISJOINT_SELECTION 0x4000000000ULL /* TABLE */
#define WOPT_PUSHBUTTON_EVENTS 0x8000000000ULL  /* BUTTON */
#define WOPT_WHEEL_EVENTS 0x10000000000ULL      /* DRAW */
#define WOPT_MASK 0x20000000000ULL              /* BUTTON, TREE: top-left colour transparent */
#define WOPT_FLAT 0x80000000000ULL              /* BUTTON */

/* ---- Attribute bits of xflags beyond the creation flag word ----------------- */

#define WA_TBL_NO_ROW_HEADERS 0x100000u
#define WA_TBL_NO_COL_HEADERS 0x200000u
#define WA_BUTTON_DBLCLK 0x20000000u
#define WA_INSENSITIVE 0x40000000u
#define WA_BUTTON_SET 0x80000000u

/* The creation flag word (WIDGET_CREATE_ARGS.flags, copied into xflags). */
#define WIDGET_CF_MOTION_EVENTS 0x1u
#define WIDGET_CF_BUTTON_EVENTS 0x2u /* draw: BUTTON_EVENTS; button: PUSHBUTTON_EVENTS */
#define WIDGET_CF_SUPPRESS_VALUE 0x4u
#define WIDGET_CF_NO_RELEASE 0x8u
#define WIDGET_CF_VIEWPORT_EVENTS 0x10u
#define WIDGET_CF_TLB_SIZE_EVENTS 0x20u
#define WIDGET_CF_TRACKING_EVENTS 0x40u
#define WIDGET_CF_HELP 0x80u
#define WIDGET_CF_SEPARATOR 0x100u
#define WIDGET_CF_WRAP 0x200u
#define WIDGET_CF_EXPOSE_EVENTS 0x400u
#define WIDGET_CF_KBRD_FOCUS_EVENTS 0x800u
#define WIDGET_CF_INSENSITIVE 0x1000u
#define WIDGET_CF_TEST_GUI 0x2000u
#define WIDGET_CF_KEYBOARD_EVENTS_1 0x4000u
#define WIDGET_CF_KEYBOARD_EVENTS_2 0x8000u
#define WIDGET_CF_SUNKEN_FRAME 0x10000u
#define WIDGET_CF_WHEEL_EVENTS 0x20000u
#define WIDGET_CF_FLAT 0x40000u

/* ---- Callback records -------------------------------------------------------- */

/* The routines a widget names, in the order of WIDGET_REC.callbacks. */
#define WIDGET_CB_KILL_NOTIFY 0
#define WIDGET_CB_EVENT 1
#define WIDGET_CB_FUNC_GET_VALUE 2
#define WIDGET_CB_PRO_SET_VALUE 3
#define WIDGET_CB_NOTIFY_REALIZE 4
#define WIDGET_CB_COUNT 5

/* One routine given to a callback keyword. The routine is looked up by name
   on every call, so that one compiled after the widget was made is found:
   routine stays null. */
typedef struct _widget_callback_rec {
  struct _widget_callback_rec *next; /* pool link */
  UCHAR is_function;                 /* EVENT_FUNC, FUNC_GET_VALUE, DRAG_NOTIFY */
  JIX_IDENT *name;                   /* upper case */
  PROBLK *routine;
} WIDGET_CALLBACK_REC;

/* ---- Events ------------------------------------------------------------------ */

/* Kinds of a queued event. */
#define WIDGET_EV_WIDGET 0 /* the widget type's own structure */
#define WIDGET_EV_USER 1   /* SEND_EVENT: the user's value */
#define WIDGET_EV_TIMER 2
#define WIDGET_EV_TRACKING 3
#define WIDGET_EV_KILL_REQUEST 4
#define WIDGET_EV_KBRD_FOCUS 5
#define WIDGET_EV_CONTEXT 6
#define WIDGET_EV_TLB_MOVE 7
#define WIDGET_EV_TLB_ICONIFY 8
#define WIDGET_EV_DROP 9
#define WIDGET_EV_GLOBAL 0x100 /* routing mark: queue on the global FIFO */

/* The data of an event: the image of its structure (ID, TOP and HANDLER
   first, then the type's tags; TYPE, where present, is the 16-bit field
   right after HANDLER), or for a user event the user's value. */
#define WIDGET_EVENT_DATA_LENGTH 48

typedef struct _widget_rec WIDGET_REC;
/* A bitmap of the native layer (windows/images/w_bitmap.hpp). */
typedef struct _widget_bitmap WIDGET_BITMAP;

typedef struct _widget_event_node {
  struct _widget_event_node *next;
  WIDGET_REC *widget; /* for the global FIFO: the top-level base */
  int32_t kind;
  union {
    UCHAR bytes[WIDGET_EVENT_DATA_LENGTH];
    JIX_LONG longs[WIDGET_EVENT_DATA_LENGTH / 4];
    JIX_VARIABLE var; /* kind 1 */
    JIX_LONG64 align;
  } data;
} WIDGET_EVENT_NODE;

/* ---- The widget record -------------------------------------------------------- */

/* The native layer's data of one widget, by type. Every form begins with the
   widget's own value variable (null when the type keeps none) and its font
   name; the rest belongs to the native layer. */
typedef union {
  struct {
    JIX_VPTR value_var;
    JIX_STRING font_name;
  } head;
  struct {
    JIX_VPTR value_var;        /* unused */
    JIX_STRING font_name;      /* unused */
    int32_t base_kind;         /* 0x1 ROW, 0x2 COLUMN, 0x4 EXCLUSIVE, 0x8 NONEXCLUSIVE,
                             0x10 TOOLBAR_BUTTONS, 0x40 FLOATING, 0x80 MODAL,
                             0x100 menu bar asked for through APP_MBAR */
    int32_t line_count;        /* rows or columns */
    int32_t xpad, ypad, space; /* pixels, -1 when not given */
    int32_t show_allowed;
    int32_t frame_attr;
    JIX_ULONG default_button, cancel_button, group_leader;
    int32_t size_given, offset_given, updates_enabled, iconified;
    void *icons;           /* icon list of a top-level base, or null */
    void *accel_table;     /* accelerators of a top-level base's buttons, or null */
    int32_t scrollbars_on; /* a scrolling base shows its bars (JIX_WinUpdateScrollbarsNeeded) */
  } base;
  struct {
    JIX_VPTR value_var;
    JIX_STRING font_name;
    int32_t selection_mode;
    int32_t node_flags; /* node: 0x1 folder, 0x2 expanded */
    JIX_STRING node_text;
    void *gallery;
    uint64_t node_image;
    WIDGET_REC *root;
    int32_t selected;                /* the node is shown selected */
    WIDGET_REC *sel_next, *sel_prev; /* node: links of its tree's selection list */
    WIDGET_REC *sel_head;            /* root: the newest selected node */
    WIDGET_REC *anchor;              /* root: the selection anchor, or null */
    WIDGET_REC *caret;               /* root: the control's current item, or null */
    uint32_t guard;                  /* root: the notification guard bits */
    int32_t state_images;            /* root: check-box looks made, 1 enabled, 2 disabled */
    int32_t listed;                  /* node: in the selection list */
  } tree;
  struct {
    JIX_VPTR value_var;   /* unused */
    JIX_STRING font_name; /* unused */
    void *object_window;  /* the object-graphics window shown in it, or null */
    JIX_HVID object_id;   /* that window's object */
    int32_t colors_given, colors;
    int32_t direct_graphics; /* 1 unless GRAPHICS_LEVEL is 2 */
    int32_t retain;          /* backing store: -1 not given, 0 none, 1 server, 2 ours */
    int32_t color_model, renderer, app_scroll;
    JIX_STRING classname;  /* object graphics only; own copy */
    int32_t scrollbars_on; /* the scroll frame shows its bars (JIX_WinUpdateScrollbarsNeeded) */
  } draw;
  struct {
    JIX_VPTR value_var; /* "button value": a bitmap file name, a BYTE image, or the label */
    JIX_STRING font_name;
    int32_t button_kind; /* 0 push button, 1 toggle, 2 menu entry or pull-down */
    int32_t value_kind;  /* 0 no VALUE, 1 text, 2 bitmap */
    int32_t menu, alignment, checked_menu;
    int32_t bitmap_width, bitmap_height;           /* pixels */
    struct _widget_bitmap *bitmap, *bitmap_greyed; /* owned */
    struct _widget_bitmap *menu_image;             /* owned */
    uint16_t accel_modifiers;                      /* 0x1 Alt, 0x2 Ctrl, 0x4 Shift */
    UCHAR accel_key;
  } button;
  struct {
    JIX_VPTR value_var; /* unused */
    JIX_STRING font_name;
    int32_t line_step; /* SCROLL, at least 1 */
    int32_t value, vertical;
    int32_t bar_end, bar_start; /* values at the right (bottom) and left (top) ends */
  } slider;
  struct {
    JIX_VPTR value_var; /* "text value": the lines, with "\r\n" elements unless NO_NEWLINE */
    JIX_STRING font_name;
    int32_t scroll_setting, append_setting, no_newline;
  } text;
  struct {
    JIX_VPTR value_var; /* LABEL, LIST, DROPLIST, COMBOBOX: own copy of VALUE */
    JIX_STRING font_name;
    int32_t alignment;               /* LABEL: ALIGN, 0 when not given */
    int32_t dropdown_height;         /* DROPLIST, COMBOBOX: height of the open list */
    int32_t item_count, text_extent; /* COMBOBOX */
    int32_t list_events;             /* COMBOBOX: LIST_EVENTS */
  } list;
  struct {
    JIX_VPTR value_var; /* unused */
    JIX_STRING font_name;
    int32_t location, multiline, current_tab;
  } tab;
  struct {
    JIX_VPTR value_var;   /* unused */
    JIX_STRING font_name; /* unused */
    JIX_HVID object_id;   /* the control's object, once realized */
    int32_t id_kind;      /* 1 class identifier, 2 program identifier */
    JIX_STRING class_id;  /* own copy */
  } activex;
  uint64_t reserve[32];
} WIDGET_NATIVE_AREA;

/* ---- Accelerators ---------------------------------------------------------------- */

/* One parsed ACCELERATOR string ("Accelerator Data"): the modifier word
   (0x1 ALT, 0x2 CTRL, 0x4 SHIFT) and the key code in key[0]. */
typedef struct {
  uint16_t modifiers;
  char key[16];
} ACCELERATOR_DATA;

/* The IGNORE_ACCELERATORS record of a widget ("Decelerator Data"). */
typedef struct {
  ACCELERATOR_DATA *entries; /* null when none */
  int16_t entry_count;
  int16_t ignore_all;    /* 1: every accelerator */
  WIDGET_REC *suspended; /* first button suspended for this widget */
} DECELERATOR_DATA;

/* ---- Property-sheet values --------------------------------------------------- */

/* The entries of an enumerated or boolean property row. A node is a link to
   the next node followed by the entry's text with its terminating zero. */
typedef struct _string_list_node {
  struct _string_list_node *next;
  char text[1];
} STRING_LIST_NODE;

typedef struct {
  STRING_LIST_NODE *first, *last;
  int32_t count;
  int32_t selected; /* -1 when none */
} STRING_LIST;

/* The value of one property row, in the form of its cell type (kind). The
   record is copied and compared as a whole: bytes a kind does not use stay
   zero. */
typedef struct {
  int32_t kind;
  union {
    char *text;       /* 1 string, 12 user-defined */
    STRING_LIST list; /* 2 enumerated list, 3 boolean */
    struct {
      union {
        JIX_LONG64 i;
        double d;
      } min, max, step, number;
      double spin_start;
      int32_t spin_count;
    } num;         /* 4, 5, 6 numbers */
    int32_t index; /* 7 line style, 8 thickness, 9 symbol */
    uint32_t rgb;  /* 10 colour: red in bits 0-7 */
    struct {
      int32_t fill_kind, pattern;
      int32_t fill_values[3];
    } fill; /* 11 fill pattern */
  } u;
} PROPERTY_VALUE;

struct _propsheet_cache_list;
struct _property_info;

/* The type-specific part of the generic layer. */
typedef union {
  struct {
    int32_t plain;
  } base;
  struct {
    WIDGET_CALLBACK_REC *drag_notify;
    uint32_t dnd_flags;
    int32_t checkbox;    /* node: shows a check box */
    int32_t check_state; /* 0 none, 1 unchecked, 2 checked, 3 partly */
  } tree;
  struct {
    WIDGET_CALLBACK_REC *drag_notify;
    uint32_t dnd_flags;
    DECELERATOR_DATA *ignored_accels;
  } draw;
  struct {
    DECELERATOR_DATA *ignored_accels; /* TEXT, COMBOBOX, TABLE, PROPERTYSHEET */
  } typed;
  struct {
    DECELERATOR_DATA *ignored_accels;         /* first, as for the other typed widgets */
    struct _propsheet_cache_list *components; /* null until a VALUE is set */
    int16_t hide_flags;                       /* PS_HIDE_USERDEF, PS_HIDE_ADVANCED_ONLY */
    PROPERTY_VALUE edit_value;                /* the value of the cell being edited */
    uint64_t edit_window;                     /* its editor window; 0 for none */
    int32_t row_height;                       /* native: pixels */
    int32_t setting_a, setting_b;             /* native display settings, from 100 */
    JIX_LONG64 cur_property, cur_component;   /* the current cell; -1 for none */
    struct _property_info *cur_info;
    int16_t multiple;               /* MULTIPLE_PROPERTIES */
    JIX_LONG64 anchor_row, end_row; /* native: a range selection */
  } propsheet;
  struct {
    WIDGET_REC *suspend_prev, *suspend_next; /* the suspended list that holds it */
    int16_t suspend_mark;                    /* 1 while on such a list */
    DECELERATOR_DATA *suspend_owner;
  } button;
  uint64_t reserve[40];
} WIDGET_TYPE_AREA;

/* Drag-and-drop bits of dnd_flags. */
#define WIDGET_DND_DRAGGABLE 0x10u
#define WIDGET_DND_DROP_TREE 0x20u
#define WIDGET_DND_DROP_OTHER 0x40u
#define WIDGET_DND_DRAGGABLE_SET 0x100u
#define WIDGET_DND_DROP_SET 0x200u
#define WIDGET_DND_NOTIFY_SET 0x400u

struct _widget_rec {
  WIDGET_REC *hash_next; /* next record of the same ID-hash chain */
  JIX_ULONG id;          /* 0 only for the root record */
  WIDGET_REC *top;       /* the top-level base (a top-level base: itself) */
  WIDGET_REC *parent;    /* the root record for a top-level base */
  WIDGET_REC *child;     /* first child; children in creation order */
  WIDGET_REC *sibling;
  int16_t type;               /* WIDGET_T_* */
  uint64_t state;             /* WSTATE_* */
  uint64_t options;           /* WOPT_* */
  uint64_t top_window;        /* outermost native window; 0: not realized */
  uint64_t client_window;     /* the window that holds the children, or the control */
  WIDGET_EVENT_NODE *ev_head; /* top-level bases and the root: the FIFO */
  WIDGET_EVENT_NODE *ev_tail; /* the FIFO's last node; other widgets: their newest event */
  JIX_VARIABLE uvalue;
  JIX_STRING uname;
  JIX_STRING tooltip;
  WIDGET_CALLBACK_REC *callbacks[WIDGET_CB_COUNT];
  int16_t x, y, width, height; /* as last laid out, pixels */
  int32_t tab_mode;
  int32_t xsize, ysize; /* as given, in the type's own units */
  int32_t scr_xsize, scr_ysize;
  int32_t x_scroll_size, y_scroll_size;
  uint64_t font; /* native font; 0: the default */
  JIX_STRING title;
  uint32_t xflags;     /* creation flag word and WA_* bits */
  int32_t frame_style; /* 2 top-level base, 1 framed, 0 none */
  int32_t frame;
  int32_t xoffset, yoffset;
  int32_t timer_rest;
  int32_t win_style;
  int32_t scroll;
  WIDGET_NATIVE_AREA native;
  WIDGET_TYPE_AREA area;
};

/* ---- Creation arguments ---------------------------------------------------------
   One static record, zeroed at the start of every creation, filled by the
   keywords and read by the create slot, which receives only the parent.
   Texts are those of the call's keywords: a slot that keeps one copies it. */

typedef struct {
  uint32_t flags; /* WIDGET_CF_* */
  JIX_STRING title;
  JIX_STRING resource_name;
  JIX_STRING tooltip;
  int32_t frame_style;
  int32_t frame;
  JIX_VPTR value;       /* VALUE, or its converted copy; null when none */
  int32_t offset_flags; /* 0x1 XOFFSET given, 0x2 YOFFSET given */
  int32_t x_offset, x_size, y_offset, y_size;
  int32_t scroll;
  int32_t x_scroll_size, y_scroll_size;
  int32_t scr_x_size, scr_y_size;
  JIX_VPTR font;     /* a string temporary, or null */
  int32_t alignment; /* 1 left or top, 2 centre, 3 right or bottom */
  int32_t editable;
  int32_t all_events;
  int32_t context_events;
  JIX_VPTR ignore_accelerators;
  union {
    struct {
      int32_t kind; /* as WIDGET_NATIVE_AREA.base.base_kind */
      int32_t count;
      int32_t xpad, ypad, space;
      int32_t base_align;
      JIX_ULONG mbar; /* asked for (1); after creation the menu bar's ID */
      JIX_STRING rname_mbar;
      JIX_STRING display_name;
      int32_t tlb_frame_attr;
      JIX_ULONG group_leader;
      int32_t context_menu;
      int32_t tlb_move_events, tlb_resize_nodraw, tlb_iconify_events;
      JIX_VPTR icon;
      int32_t icon_mask;
      int32_t plain;
    } base;
    struct {
      int32_t kind;       /* 0 push button, 1 toggle, 2 menu item or pull-down */
      int32_t value_kind; /* 0 none, 1 text, 2 bitmap */
      int32_t menu, checked_menu;
      int32_t bitmap_width, bitmap_height;
      JIX_STRING accelerator;
      int32_t mask;
      JIX_VPTR image;
    } button;
    struct {
      int32_t value, vertical, maximum, minimum, drag;
    } slider;
    struct {
      int32_t unused; /* creation: unused; WIDGET_CONTROL: APPEND */
      int32_t no_newline;
      int32_t use_text_select; /* WIDGET_CONTROL: USE_TEXT_SELECT, 0 when not given */
    } text;
    struct {
      int32_t colors_given, colors, renderer, retain, direct_graphics, color_model, app_scroll;
      JIX_STRING classname;
    } draw;
    struct {
      int32_t multiple;
    } list;
    struct {
      int32_t list_events;
    } combobox;
    struct {
      JIX_VPTR alignment; /* BYTE */
      JIX_VPTR foreground, background;
      int32_t column_major, row_major;
      uint32_t flags;
      JIX_VPTR column_labels, row_labels, format;
      JIX_VPTR column_widths, row_heights; /* INT, pixels */
      int32_t resizeable_columns, resizeable_rows, disjoint_selection;
      JIX_VPTR am_pm, days_of_week, months;
    } table;
    struct {
      int32_t location, multiline;
    } tab;
    struct {
      int32_t folder; /* 1 FOLDER, 3 FOLDER and EXPANDED */
      int32_t multiple;
      int32_t index; /* -1 append */
      int32_t no_bitmaps;
      JIX_VPTR bitmap;
      int32_t mask;
      int32_t checkbox_given, checkbox, checked;
    } tree;
    struct {
      int32_t hide_advanced_only, hide_userdef, multiple_properties;
    } propsheet;
    struct {
      int32_t id_kind;
      JIX_STRING class_id;
    } activex;
  } u;
} WIDGET_CREATE_ARGS;

/* ---- Layout parameters of a base (slot 37) ------------------------------------- */

typedef struct {
  int32_t flags;        /* 0x1 rows, 0x2 columns; neither: a bulletin board */
  int32_t count;        /* rows or columns asked for */
  int32_t xpad, ypad;   /* margins at both ends of each axis, pixels */
  int32_t space;        /* between neighbours and between rows or columns */
  int32_t fixed_extent; /* imposed across the rows or columns; 0 when none */
} WIDGET_BASE_LAYOUT;

/* ---- The window-system interface table ----------------------------------------
   193 slots in slot order: 0-128 single operations, 129-188 four families
   indexed by type code, 189-192 online help. A null slot does not apply.
   Records of the dialog, table and property-sheet slots are declared by the
   layers that fill them. */

struct _dialog_message_args;
struct _dialog_pickfile_args;
struct _dialog_print_args;
struct _table_selection;

typedef struct JIX_WSI_TABLE {
  void (*Lock)(void);                                                                                /* 0 */
  void (*Unlock)(void);                                                                              /* 1 */
  void (*Realize)(WIDGET_REC *w);                                                                    /* 2 */
  void (*Destroy)(WIDGET_REC *w);                                                                    /* 3 */
  void (*SetSensitive)(WIDGET_REC *w, int sensitive);                                                /* 4 */
  void (*SetMap)(WIDGET_REC *w, int map);                                                            /* 5 */
  void (*SetUpdate)(WIDGET_REC *tlb, int update);                                                    /* 6 */
  void (*SetRedraw)(WIDGET_REC *w, int redraw);                                                      /* 7 */
  int (*ProcessEvents)(int block);                                                                   /* 8 */
  int (*CommandInputPending)(void);                                                                  /* 9 */
  void (*Show)(WIDGET_REC *w, int show);                                                             /* 10 */
  void (*Iconify)(WIDGET_REC *w, int iconify);                                                       /* 11 */
  void (*GetVersion)(void *version_data);                                                            /* 12 */
  void (*SetHourglass)(int on);                                                                      /* 13 */
  void (*SetInputFocus)(WIDGET_REC *w);                                                              /* 14 */
  void (*SetTabMode)(WIDGET_REC *w, int given, int mode);                                            /* 15 */
  int (*GetTabMode)(WIDGET_REC *w);                                                                  /* 16 */
  void (*SetTimer)(WIDGET_REC *w, double seconds);                                                   /* 17 */
  void (*GetGeometry)(WIDGET_REC *w, float *geometry);                                               /* 18 */
  void (*GetSystemColors)(WIDGET_REC *w, JIX_INT *colors);                                           /* 19 */
  void (*GetFontName)(WIDGET_REC *w, JIX_STRING *name);                                              /* 20 */
  void (*GetStringSize)(WIDGET_REC *w, JIX_STRING *text, JIX_STRING *font, int *width, int *height); /* 21 */
  int (*GetSensitive)(WIDGET_REC *w);                                                                /* 22 */
  void (*SetOffset)(WIDGET_REC *w, int x_given, int x, int y_given, int y);                          /* 23 */
  void (*SetScreenSize)(WIDGET_REC *w, int x_given, int x, int y_given, int y);                      /* 24 */
  void (*SetSize)(WIDGET_REC *w, int x_given, int x, int y_given, int y);                            /* 25 */
  void (*SetTrackingEvents)(WIDGET_REC *w, int on);                                                  /* 26 */
  void (*SetKbrdFocusEvents)(WIDGET_REC *w, int on);                                                 /* 27 */
  void (*GetPixelsPerMM)(const char *display, float *x, float *y);                                   /* 28 */
  uint64_t (*GetNativeWindow)(WIDGET_REC *w, void *ignored);                                         /* 29 */
  JIX_VPTR (*DialogMessage)(struct _dialog_message_args *args);                                      /* 30 */
  JIX_VPTR (*DialogPickfile)(struct _dialog_pickfile_args *args);                                    /* 31 */
  int (*DialogPrinterSetup)(void *printer_context, struct _dialog_print_args *args);                 /* 32 */
  int (*DialogPrintJob)(void *printer_context, struct _dialog_print_args *args);                     /* 33 */
  void (*DisplayContextMenu)(WIDGET_REC *w, int x, int y, WIDGET_REC *menu);                         /* 34 */
  void (*UpdateTooltip)(WIDGET_REC *w);                                                              /* 35 */
  int (*DisplayAvailable)(void);                                                                     /* 36 */
  void (*GetBaseLayout)(WIDGET_REC *base, WIDGET_BASE_LAYOUT *layout);                               /* 37 */
  JIX_VPTR (*TlbGetSize)(WIDGET_REC *tlb);                                                           /* 38 */
  JIX_VPTR (*TlbGetOffset)(WIDGET_REC *tlb);                                                         /* 39 */
  void (*TlbSetOffset)(WIDGET_REC *tlb, int x_given, int x, int y_given, int y);                     /* 40 */
  void (*TlbSetTitle)(WIDGET_REC *tlb, JIX_STRING *title);                                           /* 41 */
  void (*SetDefaultCancel)(WIDGET_REC *tlb, JIX_ULONG default_id, JIX_ULONG cancel_id);              /* 42 */
  int (*IsFloating)(WIDGET_REC *base);                                                               /* 43 */
  int (*IsModal)(WIDGET_REC *base);                                                                  /* 44 */
  void (*SetTlbEvents)(WIDGET_REC *tlb, int bits);                                                   /* 45 */
  void (*SetButton)(WIDGET_REC *w, int set);                                                         /* 46 */
  int (*GetButtonSet)(WIDGET_REC *w);                                                                /* 47 */
  void (*SetPushbuttonEvents)(WIDGET_REC *w, int bits);                                              /* 48 */
  void (*SetButtonImage)(WIDGET_REC *w, JIX_VPTR image);                                             /* 49 */
  JIX_VPTR (*GetDrawView)(WIDGET_REC *w);                                                            /* 50 */
  void (*SetDrawView)(WIDGET_REC *w, int x, int y);                                                  /* 51 */
  void (*SetDrawSize)(WIDGET_REC *w, int x_given, int x, int y_given, int y);                        /* 52 */
  void (*SetDrawEvents)(WIDGET_REC *w, int bits);                                                    /* 53 */
  void (*SetDroplistSelect)(WIDGET_REC *w, int index);                                               /* 54 */
  int (*GetDroplistSelect)(WIDGET_REC *w);                                                           /* 55 */
  int (*GetDroplistNumber)(WIDGET_REC *w);                                                           /* 56 */
  void (*SetListTop)(WIDGET_REC *w, int index);                                                      /* 57 */
  int (*GetListTop)(WIDGET_REC *w);                                                                  /* 58 */
  void (*SetListSelect)(WIDGET_REC *w, JIX_LONG *indices, int count);                                /* 59 */
  JIX_LONG *(*GetListSelect)(WIDGET_REC *w, int *count);                                             /* 60 */
  int (*GetListMultiple)(WIDGET_REC *w);                                                             /* 61 */
  int (*GetListNumber)(WIDGET_REC *w);                                                               /* 62 */
  int (*GetListNumVisible)(WIDGET_REC *w);                                                           /* 63 */
  int (*PropertyValid)(WIDGET_REC *w, const char *identifier);                                       /* 64 */
  JIX_VPTR (*GetPropertySheetValue)(WIDGET_REC *w, JIX_HVID component, const char *identifier);      /* 65 */
  void (*RefreshProperty)(WIDGET_REC *w, JIX_VPTR identifiers);                                      /* 66 */
  void (*SetMultipleProperties)(WIDGET_REC *w, int16_t flag);                                        /* 67 */
  int (*GetMultipleProperties)(WIDGET_REC *w);                                                       /* 68 */
  int (*GetPropsheetNSelected)(WIDGET_REC *w, JIX_HVID component);                                   /* 69 */
  JIX_VPTR (*GetPropsheetSelected)(WIDGET_REC *w, JIX_HVID component);                               /* 70 */
  void (*SetPropsheetSelected)(WIDGET_REC *w, JIX_VPTR identifiers);                                 /* 71 */
  void (*SetHideAdvancedOnly)(WIDGET_REC *w, int flag);                                              /* 72 */
  void (*SetHideUserdef)(WIDGET_REC *w, int flag);                                                   /* 73 */
  void (*SetPropsheetEditable)(WIDGET_REC *w, int flag);                                             /* 74 */
  void (*GetSliderMinMax)(WIDGET_REC *w, int *minimum, int *maximum);                                /* 75 */
  void (*SetSliderMinMax)(WIDGET_REC *w, int min_given, int minimum, int max_given, int maximum);    /* 76 */
  void (*SetTextFlags)(WIDGET_REC *w, int bits);                                                     /* 77 */
  int (*GetTextTopLine)(WIDGET_REC *w);                                                              /* 78 */
  void (*SetTextTopLine)(WIDGET_REC *w, int line);                                                   /* 79 */
  int (*TextXYToOffset)(WIDGET_REC *w, int column, int line);                                        /* 80 */
  void (*TextOffsetToXY)(WIDGET_REC *w, int offset, int *column, int *line);                         /* 81 */
  int (*GetTextNumber)(WIDGET_REC *w);                                                               /* 82 */
  void (*GetTextSelect)(WIDGET_REC *w, int *offset, int *length);                                    /* 83 */
  void (*SetTextSelect)(WIDGET_REC *w, int offset, int length);                                      /* 84 */
  void (*TableGetView)(WIDGET_REC *w, int *left, int *top);                                          /* 85 */
  int (*TableGetColumnWidth)(WIDGET_REC *w, int column);                                             /* 86 */
  int (*TableGetRowHeight)(WIDGET_REC *w, int row);                                                  /* 87 */
  void (*TableGetTextSelect)(WIDGET_REC *w, int *offset, int *length);                               /* 88 */
  void (*TableGetEditCell)(WIDGET_REC *w, int *column, int *row);                                    /* 89 */
  void (*TableApplyChanges)(WIDGET_REC *w);                                                          /* 90 */
  void (*TableSetView)(WIDGET_REC *w, int column, int row);                                          /* 91 */
  void (*TableSetSelection)(WIDGET_REC *w, struct _table_selection *selection);                      /* 92 */
  void (*TableSetTextSelect)(WIDGET_REC *w, int offset, int length);                                 /* 93 */
  void (*TableEditCell)(WIDGET_REC *w, int column, int row);                                         /* 94 */
  void (*TableSetSize)(WIDGET_REC *w, int columns_given, int columns, int rows_given, int rows);     /* 95 */
  void (*TableDeleteCells)(WIDGET_REC *w, int columns, int first_column, int column_count, int rows, int first_row,
                           int row_count);                                                                   /* 96 */
  void (*TableInsertCells)(WIDGET_REC *w, int column_count, int first_column, int row_count, int first_row); /* 97 */
  void (*TableRedrawCells)(WIDGET_REC *w, const JIX_LONG *rectangle);                                        /* 98 */
  void (*TableSetValue)(WIDGET_REC *w, JIX_VPTR value, struct _table_selection *selection);                  /* 99 */
  void (*TableSetCellAlignment)(WIDGET_REC *w, int column, int row, UCHAR alignment); /* 100 */
  void (*TableSetCellAttributes)(WIDGET_REC *w, int column, int row, const UCHAR *foreground,
                                 const UCHAR *background, int editable, uint64_t font);        /* 101 */
  void (*TableGetCellAttribute)(WIDGET_REC *w, int column, int row, int attribute, void *out); /* 102 */
  void (*TableSetColumnWidth)(WIDGET_REC *w, int column, int width);                           /* 103 */
  void (*TableSetRowHeight)(WIDGET_REC *w, int row, int height);                               /* 104 */
  void (*TableRedraw)(WIDGET_REC *w);                                                          /* 105 */
  void (*TableLayout)(WIDGET_REC *w);                                                          /* 106 */
  void (*SetTabCurrent)(WIDGET_REC *w, int index);                                             /* 107 */
  int (*GetTabCurrent)(WIDGET_REC *w);                                                         /* 108 */
  void (*SetTabTitle)(WIDGET_REC *base, JIX_STRING *title);                                    /* 109 */
  void (*SetTabMultiline)(WIDGET_REC *w, int value);                                           /* 110 */
  int (*GetTabMultiline)(WIDGET_REC *w);                                                       /* 111 */
  void (*GetTreeSelect)(WIDGET_REC *w, int all, JIX_VPTR *selected);                           /* 112 */
  void (*SetTreeSelect)(WIDGET_REC *w, JIX_VPTR selection);                                    /* 113 */
  void (*SetTreeExpanded)(WIDGET_REC *w, int expanded);                                        /* 114 */
  int (*GetTreeExpanded)(WIDGET_REC *w);                                                       /* 115 */
  void (*SetTreeBitmap)(WIDGET_REC *w, JIX_VPTR bitmap);                                       /* 116 */
  JIX_VPTR (*GetTreeBitmap)(WIDGET_REC *w);                                                    /* 117 */
  void (*SetTreeVisible)(WIDGET_REC *w);                                                       /* 118 */
  void (*SetTreeIndex)(WIDGET_REC *w, int index);                                              /* 119 */
  int (*GetTreeChecked)(WIDGET_REC *w);                                                        /* 120 */
  void (*SetTreeChecked)(WIDGET_REC *w, int checked);                                          /* 121 */
  void (*SetComboboxSelect)(WIDGET_REC *w, int index);                                         /* 122 */
  void (*ComboboxAddItem)(WIDGET_REC *w, JIX_STRING *item, int index);                         /* 123 */
  void (*ComboboxDeleteItem)(WIDGET_REC *w, int index);                                        /* 124 */
  JIX_VPTR (*GetComboboxText)(WIDGET_REC *w);                                                  /* 125 */
  int (*GetComboboxNumber)(WIDGET_REC *w);                                                     /* 126 */
  void (*SetListEvents)(WIDGET_REC *w, int on);                                                /* 127 */
  int (*GetListEvents)(WIDGET_REC *w);                                                         /* 128 */
  WIDGET_REC *(*Create[WIDGET_T_COUNT])(WIDGET_REC *parent);                                   /* 129-143 */
  JIX_VPTR (*GetValue[WIDGET_T_COUNT])(WIDGET_REC *w);                                         /* 144-158 */
  void (*SetValue[WIDGET_T_COUNT])(WIDGET_REC *w);                                             /* 159-173 */
  void (*ComputeSize[WIDGET_T_COUNT])(WIDGET_REC *w);                                          /* 174-188 */
  int (*OlhShowWindow)(JIX_STRING *titles, int count, int checked);                            /* 189 */
  void (*OlhSetTopic)(const char *topic, JIX_VPTR subtopics);                                  /* 190 */
  void (*OlhAppendText)(int first_line, void *ignored, const char *text, int length);          /* 191 */
  void (*OlhQuitHelp)(void);                                                                   /* 192 */
} JIX_WSI_TABLE;

#define JIX_WSI_SLOTS 193

/* ---- Arguments of the dialog slots (30-33) ---------------------------------------
   Built by the dialog routines for the duration of one slot call; the strings
   belong to the routine. */

/* DIALOG_MESSAGE kinds and button flags. */
#define DIALOG_MESSAGE_WARNING 0
#define DIALOG_MESSAGE_ERROR 1
#define DIALOG_MESSAGE_QUESTION 2
#define DIALOG_MESSAGE_INFORMATION 3
#define DIALOG_MESSAGE_CANCEL 0x1
#define DIALOG_MESSAGE_DEFAULT_CANCEL 0x2
#define DIALOG_MESSAGE_DEFAULT_NO 0x4

typedef struct _dialog_message_args {
  int32_t kind;      /* DIALOG_MESSAGE_WARNING ... INFORMATION */
  int32_t buttons;   /* DIALOG_MESSAGE_CANCEL, _DEFAULT_CANCEL, _DEFAULT_NO */
  JIX_STRING *lines; /* one line each */
  JIX_MEMINT line_count;
  JIX_STRING title;
  JIX_STRING resource_name;
  WIDGET_REC *parent; /* DIALOG_PARENT, or null */
  JIX_STRING display_name;
  int32_t center;
} DIALOG_MESSAGE_ARGS;

typedef struct _dialog_print_args {
  JIX_STRING title;
  JIX_STRING resource_name;
  WIDGET_REC *parent;
  JIX_STRING display_name;
} DIALOG_PRINT_ARGS;

/* DIALOG_PICKFILE flag bits. */
#define DIALOG_PICK_FIX_FILTER 0x1
#define DIALOG_PICK_MUST_EXIST 0x2
#define DIALOG_PICK_NOCONFIRM 0x4
#define DIALOG_PICK_READ 0x8
#define DIALOG_PICK_WRITE 0x10
#define DIALOG_PICK_DIRECTORY 0x20
#define DIALOG_PICK_MULTIPLE_FILES 0x40
#define DIALOG_PICK_OVERWRITE_PROMPT 0x80

typedef struct _dialog_pickfile_args {
  int32_t flags; /* DIALOG_PICK_* */
  JIX_STRING file;
  JIX_STRING path;
  JIX_VPTR filter;      /* FILTER, or null */
  int32_t filter_index; /* in: the filter to preselect; out: the one chosen */
  JIX_STRING title;     /* the caption shown */
  JIX_STRING resource_name;
  JIX_STRING default_extension;
  WIDGET_REC *parent;
  JIX_VPTR get_path; /* GET_PATH, or null: receives the directory */
  JIX_STRING display_name;
  int32_t group, dialog_parent, group_given;
  JIX_STRING title_given; /* TITLE as given */
  int32_t index_given;
  JIX_VPTR index_out; /* INDEX_OUT, or null */
} DIALOG_PICKFILE_ARGS;

/* ---- Exported entries ---------------------------------------------------------- */

/* With a nonzero id: the widget of that ID, or null (record is ignored).
   With id 0 and a record: gives the record the next ID and enters it. */
JIX_EXPORT WIDGET_REC *JIX_WidgetHashFind(WIDGET_REC *record, JIX_ULONG id);
/* WIDGET_EVENT. */
JIX_EXPORT JIX_VPTR JIX_widget_event(int argc, JIX_VPTR argv[], char *argk);
/* 1 when a managed top-level base has events waiting (or was closed, or the
   interactive tools have events); else clears the busy cursor and gives 0. */
JIX_EXPORT int JIX_managed_events_pending(void);

/* Stub widgets. */
/* Posts an event of the record's type and stores value as its VALUE (the
   fourth LONG of WIDGET_STUB); the caller may fill the rest of the node. */
JIX_EXPORT WIDGET_EVENT_NODE *JIX_WidgetIssueStubEvent(WIDGET_REC *record, JIX_LONG value);
/* Two 32-bit native ids into top_window and client_window, and back. */
JIX_EXPORT void JIX_WidgetSetStubIds(WIDGET_REC *record, uint32_t top, uint32_t bottom);
JIX_EXPORT void JIX_WidgetGetStubIds(WIDGET_REC *record, uint32_t *top, uint32_t *bottom);
/* Takes (nonzero) or releases (0) the widget lock. */
JIX_EXPORT void JIX_WidgetStubLock(int lock);
/* The native window of widget id (0: the main window); 0 for an unknown id. */
JIX_EXPORT uint64_t JIX_WidgetStubGetParent(JIX_ULONG id, void *argument);
JIX_EXPORT WIDGET_REC *JIX_WidgetStubLookup(JIX_ULONG id);

/* Widget variable records: zeroed variables a widget record owns, from a
   pool of their own. JIX_WidgetVarFree frees *var's value and record and
   clears *var; nothing for a null *var. */
JIX_EXPORT JIX_VPTR JIX_WidgetVarNew(void);
JIX_EXPORT void JIX_WidgetVarFree(JIX_VPTR *var);
/* 1 when w lies in a context menu (see widgets/widgets.hpp). */
JIX_EXPORT int JIX_WidgetIsInMenu(WIDGET_REC *w);
/* Queues value, an event structure, as a user event of the widget (moved
   in; copied when it is a constant). */
JIX_EXPORT void JIX_WidgetSendUserEvent(WIDGET_REC *w, JIX_VPTR value);

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(WIDGET_CALLBACK_REC) == 32, "a callback record is 32 bytes");
static_assert(sizeof(WIDGET_EVENT_NODE) == 72, "an event node is 72 bytes");
static_assert(sizeof(ACCELERATOR_DATA) == 18, "an accelerator record is 18 bytes");
static_assert(sizeof(DIALOG_MESSAGE_ARGS) == 88, "DIALOG_MESSAGE_ARGS layout");
static_assert(sizeof(DIALOG_PRINT_ARGS) == 56, "DIALOG_PRINT_ARGS layout");
static_assert(sizeof(DIALOG_PICKFILE_ARGS) == 184, "DIALOG_PICKFILE_ARGS layout");
static_assert(sizeof(DECELERATOR_DATA) == 24, "an ignored-accelerators record is 24 bytes");
static_assert(sizeof(WIDGET_NATIVE_AREA) == 256, "the native area is 256 bytes");
static_assert(sizeof(STRING_LIST) == 24, "a string list is 24 bytes");
static_assert(sizeof(PROPERTY_VALUE) == 56, "a property value is 56 bytes");
static_assert(sizeof(WIDGET_TYPE_AREA) == 320, "the type area is 320 bytes");
static_assert(offsetof(WIDGET_REC, native) == 296, "the native area follows the generic fields");
static_assert(sizeof(WIDGET_REC) == 872, "WIDGET_REC is 872 bytes");
static_assert(sizeof(JIX_WSI_TABLE) == JIX_WSI_SLOTS * sizeof(void *), "193 slots");
static_assert(offsetof(JIX_WSI_TABLE, Create) == 129 * sizeof(void *), "the create family starts at slot 129");
static_assert(offsetof(JIX_WSI_TABLE, ComputeSize) == 174 * sizeof(void *), "compute size at slot 174");
static_assert(offsetof(JIX_WSI_TABLE, OlhShowWindow) == 189 * sizeof(void *), "online help at slot 189");
#endif

#endif /* JIX_EXPORT_WIDGET_H */
