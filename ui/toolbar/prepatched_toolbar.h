#pragma once
// The strip above the browser and the panel: the preset's name (with its program number when a
// program bank exists) and the MIDI links' name, each with a modified mark on its button,
// previous and next preset, the program list, the save menus, the current control's value and
// the CPU load. It follows the window (CPU load), the application and every document.

#include <string>
#include <utility>
#include <vector>

#include "kiv/controls/kiv_toolbar.h"
#include "ui/toolbar/prepatched_toolbar_layout.h"

class KivMenu;
class KivNotifyActiveRect;
class KivSprite;
class PrepatchedSprites;
class Vek;
class VekWindow;

class PrepatchedToolbar : public KivToolbar {
 public:
  // The table and the preset menu's items are filled here; the window makes the strip with
  // KivToolbar::Create (owner: the application, the window's width, 29 high).
  explicit PrepatchedToolbar(PrepatchedSprites* sprites);
  ~PrepatchedToolbar() override;

  // Makes the children; false when a name field, the preset or MIDI-link button or the value
  // readout could not be made.
  bool Build() override;
  void Destroy() override;
  bool OnSize(int kind) override;
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override;
  bool Notify(const KivNotification& notification) override;
  void OnMessage(const KivMsg& message) override;
  void ShowButtonMenu(KivActiveRect* button) override;

  // The program list of the bank as a popup menu: "<n> - <name>" (" *" when modified, "Empty"
  // for an absent program), ids from ID_PROGRAM_FIRST, a new column every 32 items.
  bool BuildProgramMenu(KivMenu& menu) const;
  // The program list at the element.
  void ShowProgramList(KivActiveRect* at);

  KivActiveRect* GetChild(int key) const;
  ToolbarLayout& GetLayout() { return layout_; }
  const std::vector<std::pair<int, std::string>>& GetPresetMenuItems() const {
    return preset_menu_items_;
  }

 protected:
  // The child made for an entry, kept for its key.
  void Keep(int key, KivActiveRect* child);
  ToolbarLayout layout_;

 private:
  KivActiveRect* AddSprite(int key, KivSprite* sprite);
  KivActiveRect* AddText(int key, int32_t user_id, const char* text);
  void SetText(int key, const std::string& text);
  void SetMark(int key, bool dirty);
  void ShowPopup(KivActiveRect* button, const std::vector<std::pair<int, std::string>>& items);
  void StepPreset(bool next);
  Vek* GetVek() const { return static_cast<Vek*>(GetOwner()); }

  std::vector<KivActiveRect*> children_;  // by key, 1..12; owned by the toolbar's array
  std::vector<std::pair<int, std::string>> preset_menu_items_;
  KivSprite* preset_sprite_;
  KivSprite* next_sprite_;
  KivSprite* previous_sprite_;
  KivSprite* program_list_sprite_;
  KivSprite* midi_link_sprite_;
};

// The plug-in's toolbar: a menu button at its left end opens the plug-in's menu (plug-in
// windows have no menu bar).
class PrepatchedPluginToolbar : public PrepatchedToolbar {
 public:
  explicit PrepatchedPluginToolbar(PrepatchedSprites* sprites);
  ~PrepatchedPluginToolbar() override;

  bool Build() override;
  void Destroy() override;
  KivMenu* GetPluginMenu() const { return menu_; }

 private:
  KivSprite* menu_sprite_;
  KivMenu* menu_ = nullptr;
};
