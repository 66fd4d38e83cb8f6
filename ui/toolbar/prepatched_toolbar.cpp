/*
 * Runs the toolbar above the editor: its buttons, the preset and MIDI-link names, and the value
 * and CPU fields. Build() places the children from the layout and stores them by key, and the
 * other methods find them through GetChild(), which gives null for a missing one. Button presses
 * arrive in Notify() and open a menu or step the preset, while OnMessage() turns the program's
 * messages into texts and modified marks. The plug-in's toolbar adds a menu button ahead of the
 * common children and owns the menu behind it.
 */
#include "ui/toolbar/prepatched_toolbar.h"

#include <cstdio>
#include <new>

#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_notify_active_rect.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_sprite.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "ui/commands/vek_command_id.h"
#include "ui/document/synth_document_ui.h"
#include "ui/sprites/prepatched_sprites.h"
#include "ui/toolbar/prepatched_toolbar_messages.h"
#include "ui/window/vek_window.h"
#include "vek/vek.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_midi_program.h"

namespace {

// Makes kToolbarPluginMenu the highest key with a slot. Slot 0 stays unused, as Keep() and
// GetChild() accept only keys above 0.
constexpr int kEntryCount = kToolbarPluginMenu + 1;
// A new column of the program list every this many items.
constexpr int kProgramsPerColumn = 32;

// A menu shows '&' as a mnemonic mark: a name is shown as written.
std::string MenuText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // "R&B" becomes "R&&B", which the menu draws as "R&B".
    if (c == '&') escaped += '&';
    escaped += c;
  }
  return escaped;
}

}  // namespace

// The sprite set must not be null, as it is used at once. The sprites stay the set's property, so
// the set has to outlive the toolbar's use of them.
PrepatchedToolbar::PrepatchedToolbar(PrepatchedSprites* sprites)
    : layout_(ToolbarLayout::Standalone()),
      children_(kEntryCount, nullptr),
      preset_menu_items_{{ID_FILE_SAVE_PRESET, "Save"},
                         {ID_FILE_SAVE_PRESET_AS, "Save As..."},
                         {0, "-"},
                         {ID_PROGRAMS_LOCATE_IN_BROWSER, "Locate in Browser"}},
      preset_sprite_(sprites->GetPresetButtonSprite()),
      next_sprite_(sprites->GetNextPresetSprite()),
      previous_sprite_(sprites->GetPreviousPresetSprite()),
      program_list_sprite_(sprites->GetProgramListSprite()),
      midi_link_sprite_(sprites->GetMidiLinkButtonSprite()) {}

PrepatchedToolbar::~PrepatchedToolbar() = default;

// A key out of range is ignored; the child then exists but cannot be found by key.
void PrepatchedToolbar::Keep(int key, KivActiveRect* child) {
  if (key > 0 && key < kEntryCount) children_[static_cast<size_t>(key)] = child;
}

KivActiveRect* PrepatchedToolbar::GetChild(int key) const {
  return key > 0 && key < kEntryCount ? children_[static_cast<size_t>(key)] : nullptr;
}

// A null sprite leaves the slot empty and is not an error here; Build() decides which children it
// cannot do without.
KivActiveRect* PrepatchedToolbar::AddSprite(int key, KivSprite* sprite) {
  if (!sprite) return nullptr;
  int x = 0;
  int y = 0;
  layout_.Position(key, &x, &y);
  KivActiveRect* child = AddNotifyRect(KivPoint(x, y), sprite);
  Keep(key, child);
  return child;
}

// The size of the field comes from its layout entry, so a key without an entry gets no child.
KivActiveRect* PrepatchedToolbar::AddText(int key, int32_t user_id, const char* text) {
  const ToolbarLayoutEntry* entry = layout_.Find(key);
  if (!entry) return nullptr;
  int x = 0;
  int y = 0;
  layout_.Position(key, &x, &y);
  KivActiveRect* child =
      AddStaticText(KivPoint(x, y), KivSize(entry->width, entry->height), user_id, text);
  Keep(key, child);
  return child;
}

bool PrepatchedToolbar::Build() {
  AddSprite(kToolbarPresetButton, preset_sprite_);
  AddSprite(kToolbarPreviousPreset, previous_sprite_);
  AddSprite(kToolbarNextPreset, next_sprite_);
  AddSprite(kToolbarProgramList, program_list_sprite_);
  AddText(kToolbarPresetName, -1, "");
  AddSprite(kToolbarMidiLinkButton, midi_link_sprite_);
  AddText(kToolbarMidiLinkName, -1, "");
  AddText(kToolbarValueLabel, 0, "Value:");
  AddText(kToolbarValue, 0, "0");
  AddText(kToolbarCpuLabel, 0, "CPU:");
  AddText(kToolbarCpu, 0, "0");
  // Only these five are required. The rest may be missing: SetText() skips an absent field, and an
  // absent button never matches the sender in Notify().
  for (int key : {kToolbarPresetButton, kToolbarPresetName, kToolbarMidiLinkButton,
                  kToolbarMidiLinkName, kToolbarValue}) {
    if (!GetChild(key)) return false;
  }
  return true;
}

void PrepatchedToolbar::Destroy() {
  StopTimer();
  KivToolbar::Destroy();
  // The slots are plain pointers to children that the base class owns. Clearing them after its
  // Destroy() makes a late message or resize find null instead of a stale child.
  std::fill(children_.begin(), children_.end(), nullptr);
}

bool PrepatchedToolbar::OnSize(int kind) {
  KivActiveRect* preset = GetChild(kToolbarPresetName);
  KivActiveRect* links = GetChild(kToolbarMidiLinkName);
  // Before Build() and after Destroy() there is nothing to stretch.
  if (!preset || !links) return KivToolbar::OnSize(kind);
  const KivArray<KivActiveRect*>& owned = GetOwnedChildren();
  std::vector<ToolbarSpan> spans;
  int preset_index = -1;
  int links_index = -1;
  // One span is pushed for each owned child in the same order, so a single index serves both
  // lists, and the two name fields can be passed on by index.
  for (int32_t i = 0; i < owned.GetCount(); ++i) {
    KivActiveRect* child = owned.GetAt(i);
    if (child == preset) preset_index = i;
    if (child == links) links_index = i;
    spans.push_back(ToolbarSpan{child->GetPosition().x, child->GetSize().width});
  }
  toolbar_stretch(spans, preset_index, links_index, GetSize().width);
  for (int32_t i = 0; i < owned.GetCount(); ++i) {
    KivActiveRect* child = owned.GetAt(i);
    const ToolbarSpan& span = spans[static_cast<size_t>(i)];
    // Only children whose span differs from their present place or width are touched; the bar is
    // then invalidated once for all of them.
    if (span.x != child->GetPosition().x) {
      child->MoveTo(KivPoint(span.x, child->GetPosition().y), false);
    }
    if (span.width != child->GetSize().width) {
      child->Resize(KivSize(span.width, child->GetSize().height), false);
    }
  }
  Invalidate(nullptr, false);
  return KivToolbar::OnSize(kind);
}

bool PrepatchedToolbar::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  KivActiveRect* name = GetChild(kToolbarPresetName);
  // The right and bottom edges are outside: a field at x 100 with width 50 takes 100 to 149.
  const auto inside = [&point](const KivActiveRect* rect) {
    const KivPoint& at = rect->GetPosition();
    const KivSize& size = rect->GetSize();
    return point.x >= at.x && point.x < at.x + size.width && point.y >= at.y &&
           point.y < at.y + size.height;
  };
  // A click on the preset name opens the program list only when there is a MIDI bank; otherwise it
  // is handled like any other click.
  if (name && GetVek() && GetVek()->GetMidiBank() && inside(name)) {
    ShowProgramList(name);
    return true;
  }
  return KivToolbar::OnLButtonDown(point, modifiers);
}

// Only presses have an effect, and the result is true for other codes as well. The sender is
// recognised by comparing pointers with the stored children.
bool PrepatchedToolbar::Notify(const KivNotification& notification) {
  if (notification.code != kiv_notify_press) return true;
  KivActiveRect* sender = notification.sender;
  if (sender == GetChild(kToolbarProgramList)) {
    ShowProgramList(sender);
  } else if (sender == GetChild(kToolbarPreviousPreset)) {
    StepPreset(false);
  } else if (sender == GetChild(kToolbarNextPreset)) {
    StepPreset(true);
  } else if (sender == GetChild(kToolbarMidiLinkButton)) {
    ShowPopup(sender, {{ID_FILE_SAVE_MIDI_LINKS, "Save"}, {ID_FILE_SAVE_MIDI_LINKS_AS, "Save As..."}});
  } else if (sender == GetChild(kToolbarPresetButton)) {
    ShowPopup(sender, preset_menu_items_);
  }
  return true;
}

void PrepatchedToolbar::ShowButtonMenu(KivActiveRect* button) { ShowProgramList(button); }

// Without a MIDI bank the user is first asked about unsaved edits, and a refusal leaves the preset
// as it is. With a bank the step happens without a question. If the parent is not a VekWindow,
// both the question and the browser command are skipped.
void PrepatchedToolbar::StepPreset(bool next) {
  Vek* vek = GetVek();
  if (!vek) return;
  auto* window = dynamic_cast<VekWindow*>(GetParentRect());
  if (!vek->GetMidiBank() && window) {
    SynthDocumentUi* ui = window->GetCurrentDocumentUi();
    if (ui && !ui->ConfirmDiscardEdits(true)) return;
  }
  if (next) {
    vek->SelectNextPreset();
  } else {
    vek->SelectPreviousPreset();
  }
  // Comes after the step, so that the browser locates the newly selected preset.
  if (!vek->GetMidiBank() && window) window->DoCommand(ID_PROGRAMS_LOCATE_IN_BROWSER);
}

void PrepatchedToolbar::ShowPopup(KivActiveRect* button,
                                  const std::vector<std::pair<int, std::string>>& items) {
  KivMenu menu;
  if (!menu.CreatePopup()) return;
  int position = 0;
  for (const auto& item : items) {
    // If an item cannot be inserted, the popup is not shown at all, rather than shown incomplete.
    if (!menu.InsertItem(item.second.c_str(), item.first, 0, position++, false)) return;
  }
  TrackContextMenu(KivPoint(button->GetPosition().x, button->GetSize().height), &menu);
  ReleaseMouse();
  if (GetWindow()) GetWindow()->Invalidate(nullptr, false);
}

// Returns true only for a complete menu. Without a Vek or a bank it returns false, and
// ShowProgramList() then shows nothing.
bool PrepatchedToolbar::BuildProgramMenu(KivMenu& menu) const {
  const Vek* vek = GetVek();
  const VekMidiBank* bank = vek ? vek->GetMidiBank() : nullptr;
  if (!bank || !menu.CreatePopup()) return false;
  for (int i = 0; i < bank->GetProgramCount(); ++i) {
    // Programs are numbered from 1 in the bank, while menu positions and command ids count from 0:
    // program 33 has i = 32 and the command ID_PROGRAM_FIRST + 32.
    const VekMidiProgram* program = bank->GetProgram(i + 1);
    std::string text = std::to_string(i + 1) + " - " + MenuText(bank->GetProgramName(i + 1));
    if (program && program->IsDirty()) text += " *";
    // Columns break at i = 32, 64 and so on. Zero is excluded because 0 % 32 is also 0, which
    // would put a break before the first item.
    const bool column = i != 0 && i % kProgramsPerColumn == 0;
    if (!menu.InsertItem(text.c_str(), ID_PROGRAM_FIRST + i, 0, i, column)) return false;
  }
  return true;
}

void PrepatchedToolbar::ShowProgramList(KivActiveRect* at) {
  KivMenu menu;
  if (!BuildProgramMenu(menu)) return;
  // The list opens at the lower left corner of the rectangle it was asked for, be it the button or
  // the name field.
  TrackContextMenu(KivPoint(at->GetPosition().x, at->GetPosition().y + at->GetSize().height),
                   &menu);
  ReleaseMouse();
}

void PrepatchedToolbar::SetText(int key, const std::string& text) {
  KivActiveRect* child = GetChild(key);
  if (!child) return;
  const char* now = child->GetName();
  // A message that repeats the text already shown leaves the child alone. The null test comes
  // first because a string must not be compared with a null pointer.
  if (now && text == now) return;
  child->SetName(text.c_str());
}

// Frame 1 of the button's sprite is the modified look, frame 0 the plain one.
void PrepatchedToolbar::SetMark(int key, bool dirty) {
  KivActiveRect* button = GetChild(key);
  if (!button || !button->GetBackgroundSprite()) return;
  button->GetBackgroundSprite()->SetFrame(dirty ? 1 : 0);
  button->Invalidate(nullptr, false);
}

// The casts are tried in turn and the first match ends the search; a message of any other type is
// ignored.
void PrepatchedToolbar::OnMessage(const KivMsg& message) {
  if (auto* preset = dynamic_cast<const PrepatchedPresetModifyMsg*>(&message)) {
    const VekMidiBank* bank = GetVek() ? GetVek()->GetMidiBank() : nullptr;
    // With a bank the name is prefixed by its number counted from 1: index 4 and the name "Pad"
    // give "5 - Pad".
    SetText(kToolbarPresetName,
            bank ? std::to_string(bank->GetCurrentIndex() + 1) + " - " + preset->GetPresetName()
                 : preset->GetPresetName());
    // This message can only switch the mark on. Switching it off is left to the dirty message
    // below, and the MIDI links work the same way.
    if (preset->IsDirty()) SetMark(kToolbarPresetButton, true);
  } else if (auto* dirty = dynamic_cast<const PrepatchedPresetDirtyMsg*>(&message)) {
    SetMark(kToolbarPresetButton, dirty->GetValue());
  } else if (auto* links = dynamic_cast<const PrepatchedMidiLinksModifyMsg*>(&message)) {
    SetText(kToolbarMidiLinkName, links->GetMidiLinksName());
    if (links->IsDirty()) SetMark(kToolbarMidiLinkButton, true);
  } else if (auto* links_dirty = dynamic_cast<const PrepatchedMidiLinksDirtyMsg*>(&message)) {
    SetMark(kToolbarMidiLinkButton, links_dirty->GetValue());
  } else if (auto* value = dynamic_cast<const PrepatchedControlValueMsg*>(&message)) {
    SetText(kToolbarValue, std::to_string(value->GetValue()));
  } else if (auto* text = dynamic_cast<const PrepatchedControlStringValueMsg*>(&message)) {
    SetText(kToolbarValue, text->GetText());
  } else if (auto* cpu = dynamic_cast<const VekCpuUsageChangedMsg*>(&message)) {
    SetText(kToolbarCpu, toolbar_cpu_text(cpu->GetCpuUsage()));
  }
}

// One decimal below 100, so 12.34 gives "12.3"; from 100 on the text is "Over".
std::string toolbar_cpu_text(float percent) {
  if (percent >= 100.0f) return "Over";
  char text[32];
  std::snprintf(text, sizeof(text), "%1.1f", static_cast<double>(percent));
  return text;
}

// --- The plug-in's toolbar ----------------------------------------------------------------------

PrepatchedPluginToolbar::PrepatchedPluginToolbar(PrepatchedSprites* sprites)
    : PrepatchedToolbar(sprites), menu_sprite_(sprites->GetPluginMenuSprite()) {}

// Frees the menu if Build() failed or Destroy() was not called; after Destroy() the pointer is
// null and this does nothing.
PrepatchedPluginToolbar::~PrepatchedPluginToolbar() { delete menu_; }

bool PrepatchedPluginToolbar::Build() {
  if (!menu_sprite_) return false;
  // The entry must be in the layout before its position is asked for below.
  layout_.AddPluginMenu(menu_sprite_->GetFrameSize().width, menu_sprite_->GetFrameSize().height);
  menu_ = new (std::nothrow) KivMenu();
  // On failure the menu stays in menu_, where Destroy() or the destructor frees it.
  if (!menu_ || !menu_->LoadSubMenu("IDR_PLUGIN_MENU", 0)) return false;
  int x = 0;
  int y = 0;
  layout_.Position(kToolbarPluginMenu, &x, &y);
  KivBmpMenuButton* button = AddMenuButton(KivPoint(x, y), menu_sprite_, menu_);
  if (!button) return false;
  button->SetNoFocus(true);
  Keep(kToolbarPluginMenu, button);
  // The button's actual position is recorded in the layout before the base Build() places the
  // common children from the same layout.
  layout_.SetComputed(kToolbarPluginMenu, button->GetPosition().x, button->GetPosition().y);
  return PrepatchedToolbar::Build();
}

void PrepatchedPluginToolbar::Destroy() {
  // The base goes first because the menu button was given the pointer to this menu; deleting the
  // menu earlier would leave the button with a stale one.
  PrepatchedToolbar::Destroy();
  delete menu_;
  menu_ = nullptr;
}
