/*
 * Builds the panel of one document and carries values both ways between its controls, the synth,
 * the document and the toolbar. Registered controls are found by module and parameter for the
 * synth's reports, and by pointer for their own notifications. A changed control goes through the
 * edits object to the synth and shows its text or number in the toolbar; a queue message updates
 * the known value and the control. Create links the panel to the document, the parameter-set UI
 * and the toolbar, and Destroy takes these links down again.
 */
#include "ui/player/prepatched_player.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "kiv/controls/kiv_active_rect_switcher.h"
#include "kiv/controls/kiv_bmp_button.h"
#include "kiv/controls/kiv_bmp_drop_down_list.h"
#include "kiv/controls/kiv_bmp_radio_button.h"
#include "kiv/controls/kiv_led.h"
#include "kiv/controls/kiv_string_control.h"
#include "kiv/controls/kiv_text.h"
#include "kiv/controls/kiv_vu_meter.h"
#include "kiv/gui/kiv_control.h"
#include "kiv/gui/kiv_window.h"
#include "modular/modular.h"
#include "modular/synth.h"
#include "ui/commands/vek_command_id.h"
#include "ui/player/morv_command.h"
#include "ui/toolbar/prepatched_toolbar_messages.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek.h"
#include "vek/vek_messages.h"

namespace {

// How long the MIDI LED stays lit after MIDI arrived, and how long the compare button blinks
// after a control was pressed during compare, in timer ticks.
constexpr int kMidiLedTicks = 5;
constexpr int kCompareBlinkTicks = 20;
constexpr KivModifiers kCtrl = 1;

// The MIDI-link items of a control's context menu.
constexpr int kContextMenuIds[] = {ID_CONTEXT_LEARN_LINK,    ID_CONTEXT_ADD_LINK,
                                   ID_CONTEXT_FORGET_LINK,   ID_MIDI_SET_LINK_MINIMUM,
                                   ID_MIDI_SET_LINK_MAXIMUM, ID_MIDI_EDIT_LINKS};

}  // namespace

PrepatchedPlayer::PrepatchedPlayer() = default;

PrepatchedPlayer::~PrepatchedPlayer() {
  // Matters when the panel is deleted without Destroy; after Destroy the flag is false and nothing
  // is detached twice.
  if (observing_document_ && document_) document_->Detach(this);
}

bool PrepatchedPlayer::Create(const DocumentPlayerContext& context) {
  if (!context.parent || !context.document) return false;
  synth_ = context.synth;
  toolbar_ = context.toolbar;
  const KivPoint origin(0, 0);
  const KivSize size = context.parent->GetSize();
  if (!KivActiveRect::Create(context.parent, &origin, &size, nullptr, nullptr, -1,
                             "PrepatchedPlayer", KivBackground())) {
    return false;
  }
  SetParent(context.command_parent);
  SetNoFocus(false);
  vek_ = context.vek;
  // It hears the document on the window's thread.
  if (vek_) SetHome(&vek_->GetOrderLock());
  document_ = context.document;
  parameter_set_ = context.parameter_set;
  parameter_set_ui_ = context.parameter_set_ui;
  MakeEdits(vek_, parameter_set_ui_, document_);
  if (parameter_set_ui_) parameter_set_ui_->SetPlayer(this);
  if (toolbar_) KivSubject::Attach(toolbar_);
  document_->Attach(this);
  observing_document_ = true;
  current_parent_ = this;
  if (!BuildPanel() || !FinishBuild()) return false;
  // Has to wait until the panel is built, because the keys of the control map decide which values
  // and parameter copies are taken.
  TakeSynthValues();
  Show(true);
  RequestFocus();
  return true;
}

void PrepatchedPlayer::TakeSynthValues() {
  std::vector<VekParameterKey> keys;
  keys.reserve(control_map_.size());
  for (const auto& entry : control_map_) keys.push_back(entry.first);
  GetEdits()->TakeSynth(synth_, keys);
}

void PrepatchedPlayer::SetSynth(Synth* synth) {
  synth_ = synth;
  // Before the edits exist only the pointer is stored. Afterwards the known values and display
  // copies are taken anew, since the old ones came from the previous synth.
  if (GetEdits()) TakeSynthValues();
}

bool PrepatchedPlayer::RegisterControl(int module_id, int parameter_id, KivControl* control) {
  if (!control) return false;
  // The first control registered for a key stays; a second one is refused and does not enter
  // module_map_ either. The control's user id has to equal parameter_id, because NotifyParameter
  // builds its key from the user id.
  if (!control_map_.emplace(VekParameterKey{module_id, parameter_id}, control).second) {
    return false;
  }
  module_map_[control] = module_id;
  return true;
}

// Reserves a run of ids and returns the first: with next_item_id_ at 100, a count of 3 returns 100
// and moves it on to 103.
int PrepatchedPlayer::NextItemId(int count) {
  const int first = next_item_id_;
  next_item_id_ += count;
  return first;
}

KivControl* PrepatchedPlayer::FindControl(int module_id, int parameter_id) const {
  const auto found = control_map_.find(VekParameterKey{module_id, parameter_id});
  return found == control_map_.end() ? nullptr : found->second;
}

void PrepatchedPlayer::EnableControls(bool enable) {
  for (const auto& entry : control_map_) entry.second->Enable(enable);
}

void PrepatchedPlayer::Destroy() {
  for (const auto& entry : control_map_) entry.second->Destroy();
  // Emptied right after the controls are destroyed, so a later FindControl answers null instead of
  // a dead control.
  control_map_.clear();
  module_map_.clear();
  if (observing_document_ && document_) document_->Detach(this);
  observing_document_ = false;
  // Another panel may have registered itself in the meantime, and its registration must stay.
  if (parameter_set_ui_ && parameter_set_ui_->GetPlayer() == this) {
    parameter_set_ui_->SetPlayer(nullptr);
  }
  if (toolbar_) KivSubject::Detach(toolbar_);
  toolbar_ = nullptr;
  KivActiveRect::Destroy();
}

// --- Notifications of the controls --------------------------------------------------------------

bool PrepatchedPlayer::Notify(const KivNotification& notification) {
  KivActiveRect* sender = notification.sender;
  if (!sender) return true;
  if (sender == compare_button_) {
    if (notification.code == kiv_notify_button_state) {
      KivSubject::Notify(KivEditCompareRequestMsg());
      // The button is set to what the document says after the request, not to what the press made
      // of it, so the two agree even if the compare state did not change.
      compare_button_->SetValue(document_->IsComparing() ? 1 : 0);
    }
    return true;
  }
  if (sender == polyphony_list_) {
    if (notification.code == kiv_notify_value_changed) {
      // The voice count is the entry's text, not its position in the list: an entry reading "16"
      // gives 16 wherever it stands. The list's value must be a valid index here.
      const std::string& text = polyphony_list_->GetItems()[static_cast<size_t>(
          polyphony_list_->GetValue())];
      const int voices = std::atoi(text.c_str());
      if (voices != document_->GetPolyphony()) KivSubject::Notify(KivPolyphonyChangedMsg(voices));
    }
    return true;
  }
  if (sender == midi_channel_list_) {
    if (notification.code == kiv_notify_value_changed) {
      const int channel = midi_channel_list_->GetValue();
      // With omni on, a choice is sent even if it equals the stored channel; comparing the numbers
      // alone would drop it.
      if (!vek_ || vek_->GetOmni() || channel != vek_->GetMidiChannel()) {
        KivSubject::Notify(KivMidiChannelChangedMsg(channel));
      }
    }
    return true;
  }
  if (sender == midi_led_) {
    if (notification.code == kiv_notify_led_clicked && vek_) vek_->RequestAllNotesOff();
    return true;
  }
  // A sender that was never registered has no effect, yet the notification still counts as
  // handled.
  const auto bound = module_map_.find(sender);
  if (bound != module_map_.end()) NotifyParameter(notification, bound->second);
  return true;
}

void PrepatchedPlayer::NotifyParameter(const KivNotification& notification, int module_id) {
  // The cast holds because senders get here through module_map_, which RegisterControl fills with
  // KivControl pointers.
  auto* control = static_cast<KivControl*>(notification.sender);
  const VekParameterKey key{module_id, control->GetUserId()};
  PlayerParameterEdits* edits = GetEdits();
  switch (notification.code) {
    case kiv_notify_edit_begin:
      edits->BeginEdit(key);
      return;
    case kiv_notify_edit_end:
      edits->EndEdit(key);
      return;
    case kiv_notify_focus_taken:
      edits->SetCurrent(key);
      return;
    case kiv_notify_undoable_change:
      // The notification's value is the one before the change, and a nonzero extra allows merging.
      // Null means the last command has taken the new end, so there is nothing to execute;
      // otherwise the command goes up the chain to be recorded by HandleCustomCommand.
      if (MorvCommand* command = edits->UndoableChange(
              key, static_cast<int>(notification.value), control->GetValue(),
              notification.extra != 0)) {
        ExecuteCommand(command);
      }
      return;
    case kiv_notify_text_changed:
      if (auto* field = dynamic_cast<KivStringControl*>(control)) {
        // The text travels to the synth's next block with the edits, never written into the
        // module from here while the synth renders.
        t_message message = message_make(message_string_object, key.parameter_id,
                                         key.module_id, 0);
        // Allocated on the heap because the text must outlive this call. A successful post hands
        // it over; when there is no parameter-set UI or the post fails, it is freed here.
        message.value = reinterpret_cast<intptr_t>(new std::string(field->GetText()));
        message.extra = 1;
        if (!parameter_set_ui_ || !parameter_set_ui_->PostToSynth(message)) {
          message_free_text(&message);
        }
        edits->ChangeValue(key, control->GetValue(), false, nullptr);
      }
      return;
    case kiv_notify_value_changed:
    case kiv_notify_button_state:
      if (synth_) {
        ShowValue(key.module_id, key.parameter_id, control->GetValue(),
                  (control->GetLastModifiers() & kCtrl) != 0);
      }
      return;
    default:
      // Presses, moves and pointer gestures change no value.
      return;
  }
}

void PrepatchedPlayer::ShowValue(int module_id, int parameter_id, int value, bool marked) {
  std::string text;
  // ChangeValue sends the value to the synth whichever way it answers; the result only chooses
  // between text and number for the readout.
  if (GetEdits()->ChangeValue(VekParameterKey{module_id, parameter_id}, value, marked, &text)) {
    KivSubject::Notify(PrepatchedControlStringValueMsg(text));
  } else {
    KivSubject::Notify(PrepatchedControlValueMsg(value));
  }
}

// --- The synth's reports ------------------------------------------------------------------------

void PrepatchedPlayer::OnQueueMessage(const t_message& message) {
  t_message owned = message;
  // Handled ahead of the control lookup, because such a message is a call to run and not a report
  // about a parameter.
  if (owned.kind == message_deferred_call) {
    message_run_deferred_call(owned, GetWindow() ? GetWindow()->GetHandle() : nullptr);
    return;
  }
  KivControl* control = FindControl(owned.module_id, owned.parameter_id);
  if (control) {
    switch (owned.kind) {
      case message_int:
      case message_float: {
        // Adding 0.5 before the cast rounds instead of cutting off: 63.6 becomes 64.1 and then 64,
        // where the bare cast would give 63.
        const int value = owned.kind == message_int
                              ? static_cast<int>(owned.value)
                              : static_cast<int>(message_get_float(owned) + 0.5f);
        // Comes before SetValue, so that if the control reports the value in turn, ChangeValue
        // finds it already known and does not mark the preset modified.
        GetEdits()->Follow(VekParameterKey{owned.module_id, owned.parameter_id}, value);
        control->SetValue(value);
        // A control that chooses the page of its switcher has to bring up the matching page as
        // well; other controls in the switcher leave the page alone.
        if (auto* switcher = dynamic_cast<KivActiveRectSwitcher*>(control->GetParentRect())) {
          if (switcher->GetControl() == control) switcher->ShowCurrentPage();
        }
        break;
      }
      case message_string_object:
        if (auto* field = dynamic_cast<KivStringControl*>(control)) {
          // For this kind the value is a pointer to a std::string; null shows as an empty field.
          const auto* text = reinterpret_cast<const std::string*>(owned.value);
          field->SetText(text ? text->c_str() : "");
        }
        break;
      case message_heap_text:
        control->SetName(message_get_text(owned));
        break;
      default:
        break;
    }
  }
  // Reached without a matching control too, so the text of a report for a parameter not on the
  // panel is still freed. The cases above therefore break and do not return.
  message_free_text(&owned);
}

void PrepatchedPlayer::OnMessage(const KivMsg& message) {
  if (dynamic_cast<const VekMidiReceivedMsg*>(&message)) {
    if (midi_led_) led_countdown_ = kMidiLedTicks;
  } else if (auto* compare = dynamic_cast<const VekEditCompareMsg*>(&message)) {
    if (compare_button_) compare_button_->SetValue(compare->GetValue() ? 1 : 0);
  }
}

void PrepatchedPlayer::OnTimer() {
  if (vek_) vek_->PollMidiActivity();
  if (midi_led_ && led_countdown_ > 0) {
    // A single MIDI event sets the count to 5: the first tick lights the LED at 4, and the fifth
    // puts it out at 0. Further MIDI before then starts the count again and keeps it lit.
    --led_countdown_;
    if (led_countdown_ == 0) {
      midi_led_->SetValue(0);
    } else if (midi_led_->GetValue() != 1) {
      midi_led_->SetValue(1);
    }
  }
  if (compare_button_ && compare_countdown_ >= 1) {
    const int before = compare_countdown_--;
    if (compare_countdown_ == 0) {
      // The last tick puts back the real compare state, whatever the blinking left on the button.
      compare_button_->SetValue(IsComparing() ? 1 : 0);
    } else {
      // Halving makes the button change every second tick: a count of 20 gives 9 and so 1, 19 and
      // 18 give 8 and so 0, 17 and 16 give 7 and so 1.
      compare_button_->SetValue(((before - 2) / 2) % 2);
    }
  }
}

bool PrepatchedPlayer::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  (void)modifiers;
  if (IsComparing()) {
    KivActiveRect* hit = HitTest(point, nullptr, false);
    // A press on the bare panel does not start the blinking, and another press on a control starts
    // the full count again.
    if (hit && hit != this) compare_countdown_ = kCompareBlinkTicks;
  }
  TakeFocus();
  return false;
}

// --- Context menu -------------------------------------------------------------------------------

KivControl* PrepatchedPlayer::ControlAt(const KivPoint& point) {
  KivActiveRect* hit = HitTest(point, nullptr, false);
  if (!hit || hit == this) return nullptr;
  // When the hit rect sits inside a radio button, the radio button itself is the answer, without
  // the type and id tests below.
  if (auto* radio = dynamic_cast<KivBmpRadioButton*>(hit->GetParentRect())) return radio;
  auto* control = dynamic_cast<KivControl*>(hit);
  // Texts, LEDs and meters are controls by type but get no menu, and neither does a control whose
  // user id is 0 or less.
  if (!control || dynamic_cast<KivText*>(control) || dynamic_cast<KivLed*>(control) ||
      dynamic_cast<KivVuMeter*>(control)) {
    return nullptr;
  }
  return control->GetUserId() > 0 ? control : nullptr;
}

bool PrepatchedPlayer::HasContextMenu(const KivPoint& point) {
  return ControlAt(point) != nullptr;
}

bool PrepatchedPlayer::GetContextMenu(const KivPoint& point, std::vector<int>& command_ids) {
  KivControl* control = ControlAt(point);
  if (!control) return false;
  // Taking the focus makes this control's parameter the document's current one through the focus
  // notification, and the menu's link commands work on that parameter. The ids are then appended,
  // so entries already in the list stay.
  control->TakeFocus();
  command_ids.insert(command_ids.end(), std::begin(kContextMenuIds), std::end(kContextMenuIds));
  return true;
}
