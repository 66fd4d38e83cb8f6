#pragma once
// What a rect tells its parent (KivActiveRect::Notify): the sender, a code and up to four further
// words whose meaning depends on the code. The words are pointer-sized: some codes carry a point,
// a control, a tree item or a data object.

#include <cstdint>

class KivActiveRect;

struct KivNotification {
  KivActiveRect* sender = nullptr;
  uint32_t code = 0;
  intptr_t value = 0;
  intptr_t extra = 0;
  // The tree view's drag codes carry two words more.
  intptr_t extra2 = 0;
  intptr_t extra3 = 0;
};

// The codes of the toolkit's rects and controls.
enum KivNotificationCode : uint32_t {
  kiv_notify_window_closed = 0x0,    // to an owner window: the sender closed
  kiv_notify_line_up = 0x100,        // scroll bars: value the position, extra the track position
  kiv_notify_line_down = 0x101,
  kiv_notify_page_up = 0x102,
  kiv_notify_page_down = 0x103,
  kiv_notify_top = 0x104,
  kiv_notify_bottom = 0x105,
  kiv_notify_thumb_track = 0x106,
  kiv_notify_value_changed = 0x300,  // value: the new value
  kiv_notify_button_state = 0x400,   // value: 1 on, 0 off
  kiv_notify_led_clicked = 0x500,    // value: 1 when the LED is lit
  kiv_notify_selection_changed = 0x800,  // combo box; value: the selected index
  kiv_notify_edit_begin = 0xA00,
  kiv_notify_edit_end = 0xA01,
  kiv_notify_focus_taken = 0x1000,   // the sender took the keyboard focus
  kiv_notify_undoable_change = 0x1001,  // value: the previous value; extra: the merge flag
  kiv_notify_press = 0x1002,         // value: a KivPoint*; extra: the modifiers
  kiv_notify_move = 0x1003,
  kiv_notify_click = 0x2000,
  kiv_notify_double_click = 0x2001,
  kiv_notify_tree_selection = 0x3000,
  kiv_notify_tree_open = 0x3001,          // value: the item
  kiv_notify_tree_drag = 0x3002,          // value: the item; extra: the data; extra2: its index
  kiv_notify_tree_drag_finished = 0x3003,  // extra: the data; extra2: the last index;
                                           // extra3: the drag result
  kiv_notify_knob_gesture_first = 0x4000,  // the knob's pointer gestures (kiv_bmp_knob.h)
  kiv_notify_knob_gesture_last = 0x4007,
  kiv_notify_splitter_finished = 0x7000,  // value, extra: the movement since the press
  kiv_notify_splitter_step = 0x7001,      // value, extra: the movement of the step
  kiv_notify_text_changed = 0x8000,       // a string control's text changed
};
