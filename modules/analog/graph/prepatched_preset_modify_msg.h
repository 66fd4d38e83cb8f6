#pragma once
// The message a document sends its observers whenever its current preset is modified: loaded,
// renamed or reset. The instrument's synth observes its document and keeps its voices running
// for a while on it, so silent voices take up the new settings.

#include <string>
#include <utility>

#include "kiv/core/kiv_msg.h"

class PrepatchedPresetModifyMsg : public KivMsgOf<PrepatchedPresetModifyMsg> {
 public:
  PrepatchedPresetModifyMsg(std::string preset_name, bool dirty, bool new_preset)
      : preset_name_(std::move(preset_name)), dirty_(dirty), new_preset_(new_preset) {}

  const std::string& GetPresetName() const { return preset_name_; }
  bool IsDirty() const { return dirty_; }
  // A new preset: the document's views also forget the program's undo history.
  bool IsNewPreset() const { return new_preset_; }

 private:
  std::string preset_name_;
  bool dirty_;
  bool new_preset_;
};
