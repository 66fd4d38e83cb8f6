#pragma once
// The panel of a fixed instrument: its controls bound to (module, parameter) pairs, each control's
// user id its parameter (not its tag: a knob keeps its drag position there). Control changes become edits of the synth (through the
// parameter-set UI and the synth's queue), undoable per program, with the value shown in the
// toolbar; the synth's reports move the controls back. It also runs the four special controls
// of the top strip: the compare button (blinking when a control is pressed during compare), the
// polyphony and MIDI channel lists and the MIDI LED, and offers the MIDI-link context menu.
// The subclass builds the controls.

#include <map>
#include <vector>

#include "kiv/core/kiv_msg.h"
#include "ui/player/player.h"

class KivBmpButton;
class KivBmpDropDownList;
class KivControl;
class KivLed;

class PrepatchedPlayer : public Player, public KivSubject, public KivObserver {
 public:
  // The first command id of the drop-down lists' items.
  static constexpr int kFirstItemId = 33000;

  PrepatchedPlayer();
  ~PrepatchedPlayer() override;

  bool Create(const DocumentPlayerContext& context) override;
  void SetSynth(Synth* synth) override;
  void EnableControls(bool enable) override;
  void Destroy() override;
  bool Notify(const KivNotification& notification) override;
  void OnQueueMessage(const t_message& message) override;
  void OnMessage(const KivMsg& message) override;
  void OnTimer() override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool HasContextMenu(const KivPoint& point) override;
  bool GetContextMenu(const KivPoint& point, std::vector<int>& command_ids) override;

  // Enters the control in both maps (one control per key; a second one for a key is refused).
  bool RegisterControl(int module_id, int parameter_id, KivControl* control);
  // The first of `count` item command ids for a list; the counter moves on by the count.
  int NextItemId(int count);

  KivControl* FindControl(int module_id, int parameter_id) const;
  const std::map<VekParameterKey, KivControl*>& GetControlMap() const { return control_map_; }
  KivBmpButton* GetCompareButton() const { return compare_button_; }
  KivLed* GetMidiLed() const { return midi_led_; }
  KivBmpDropDownList* GetPolyphonyList() const { return polyphony_list_; }
  KivBmpDropDownList* GetMidiChannelList() const { return midi_channel_list_; }
  int GetMidiLedCountdown() const { return led_countdown_; }
  int GetCompareCountdown() const { return compare_countdown_; }

 protected:
  virtual bool BuildPanel() = 0;
  virtual bool FinishBuild() = 0;
  // The pane new controls go to.
  KivActiveRect* GetCurrentParent() const { return current_parent_; }
  void SetCurrentParent(KivActiveRect* parent) { current_parent_ = parent; }
  Synth* GetSynth() const { return synth_; }

  KivBmpDropDownList* polyphony_list_ = nullptr;
  KivBmpDropDownList* midi_channel_list_ = nullptr;
  KivLed* midi_led_ = nullptr;
  KivBmpButton* compare_button_ = nullptr;

 private:
  void NotifyParameter(const KivNotification& notification, int module_id);
  void ShowValue(int module_id, int parameter_id, int value, bool marked);
  // The control of a point, a radio button's child counting as the radio button.
  KivControl* ControlAt(const KivPoint& point);
  void TakeSynthValues();

  std::map<VekParameterKey, KivControl*> control_map_;
  std::map<KivActiveRect*, int> module_map_;
  int next_item_id_ = kFirstItemId;
  KivActiveRect* current_parent_ = nullptr;
  Synth* synth_ = nullptr;
  KivObserver* toolbar_ = nullptr;
  VekParameterSetUI* parameter_set_ui_ = nullptr;
  bool observing_document_ = false;
  int led_countdown_ = 0;
  int compare_countdown_ = 0;
};
