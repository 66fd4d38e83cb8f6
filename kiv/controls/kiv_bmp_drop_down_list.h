#pragma once
// A list of texts chosen from a popup menu (Windows build): a sprite (one frame per item, or a
// background under the item's text in the bitmap font) with an optional arrow button. A click
// takes the focus and opens the popup of the items, command ids first + index; the list itself
// answers those ids in the command chain, so the choice comes back to it as a command and is
// reported as the new value (0x300) and the undoable change (0x1001).

#include <string>
#include <vector>

#include "kiv/gui/kiv_control.h"

class KivBmpButton;
class KivSpriteAlphabet;

class KivBmpDropDownList : public KivControl {
 public:
  KivBmpDropDownList();
  ~KivBmpDropDownList() override;

  // The sprite's frame size, showing the initial frame; the arrow button (kind 0) sits at the
  // right edge, centred. The alphabet, when given, is used but not copied.
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
              int32_t first_command_id, const KivSprite* sprite, const KivSprite* arrow_sprite,
              const std::vector<std::string>& items, int32_t initial_frame, int32_t user_id,
              const char* name, const KivSpriteAlphabet* alphabet);

  // Clamps; on a change shows the item and, with notify, reports.
  void Select(int32_t index, bool notify);
  void SetValue(int32_t value) override { Select(value, false); }
  // Opens the popup; the choice arrives later as the item's command.
  void ShowList();
  // The first item equal to the text byte for byte becomes the value, without notification.
  bool SelectByText(const char* text);
  // The sprite shows the value's frame.
  virtual bool UpdateFrame();

  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override;
  void Destroy() override;
  void Paint(const KivRectangle& area) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool OnMouseMove(const KivPoint&, KivModifiers) override { return false; }
  bool OnLButtonDblClk(const KivPoint& point, KivModifiers modifiers) override {
    return OnLButtonDown(point, modifiers);
  }
  // A press of the arrow button opens the list.
  bool Notify(const KivNotification& notification) override;

  const std::vector<std::string>& GetItems() const { return items_; }
  int32_t GetFirstCommandId() const { return first_command_id_; }
  KivBmpButton* GetArrowButton() const { return arrow_; }

 private:
  bool IsOwnCommand(int command_id) const {
    return command_id >= first_command_id_ && command_id <= first_command_id_ + maximum_;
  }
  void DeleteArrow();

  int32_t initial_frame_ = 0;
  int32_t first_command_id_ = 0;
  KivBmpButton* arrow_ = nullptr;
  std::vector<std::string> items_;
  const KivSpriteAlphabet* alphabet_ = nullptr;
};
