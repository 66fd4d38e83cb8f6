#pragma once
// The models of the two MIDI link dialogs: the list of a document's links, edited, removed or
// cleared in the dialog and handed to the document only on OK; and the editor of one link's
// controller, channel and range, shown as track-bar positions 0..127.
//
// Confirming an editor that nobody touched changes nothing: positions are the nearest ones to the
// stored range, and a range is written back only when its position moved.

#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"
#include "modular/parameter.h"

class SynthDocument;
struct MidiContext;

// One link as the list dialog holds it.
class MidiLinkInfo {
 public:
  virtual ~MidiLinkInfo() = default;

  int GetController() const { return controller_; }
  int GetChannel() const { return channel_; }
  float GetMinimum() const { return minimum_; }
  float GetMaximum() const { return maximum_; }
  // Each marks the entry modified when the value differs.
  void SetController(int controller);
  void SetChannel(int channel);
  void SetMinimum(float minimum);
  void SetMaximum(float maximum);

  std::string parameter_name;
  std::string parameter_display_name;
  std::string module_name;
  std::string module_display_name;
  std::vector<std::string> module_path;
  std::vector<std::string> display_path;
  int parameter_id = 0;
  int loaded_parameter_id = 0;
  int loaded_controller = 0;
  int loaded_channel = 0;
  bool added = false;
  bool modified = false;
  bool removed = false;

 private:
  friend class VekMidiLinks;
  int controller_ = 0;
  int channel_ = 0;
  float minimum_ = 0.0f;
  float maximum_ = 1.0f;
};

// The editor of one link.
class VekMidiLinkEdit {
 public:
  explicit VekMidiLinkEdit(KivWindowHandle owner) : owner_(owner) {}
  virtual ~VekMidiLinkEdit();

  // Runs the editor with these values and a copy of the parameter (or none) to show values;
  // true unless cancelled. The results are left in the model.
  virtual bool Run(bool add_mode, const std::string& label, int controller, int channel,
                   int minimum_position, int maximum_position, const Parameter* parameter);

  // The parameter's display text at the track-bar position; without one the position itself.
  std::string FormatValue(int position) const;

  // The position nearest to a stored 0..1 value.
  static int PositionOf(float value);

  KivWindowHandle owner() const { return owner_; }
  bool add_mode = false;
  std::string label = "N/A";
  int controller = 0;
  int channel = 17;
  int minimum_position = 0;
  int maximum_position = 127;

 private:
  KivWindowHandle owner_;
  std::unique_ptr<Parameter> formatter_;
};

// The list of a document's links.
class VekMidiLinks {
 public:
  VekMidiLinks(KivWindowHandle owner, SynthDocument* document, MidiContext* context);
  virtual ~VekMidiLinks();

  // Runs the dialog; true.
  bool Run();

  size_t GetCount() const { return links_.size(); }
  const MidiLinkInfo& GetEntry(size_t index) const { return links_[index]; }
  std::string GetLabel(size_t index) const;
  std::string GetControllerText(size_t index) const;
  std::string GetChannelText(size_t index) const;
  // Runs the editor for the entry; true when it changed the entry.
  bool Edit(size_t index);
  void MarkRemoved(size_t index);
  void MarkAllRemoved();
  bool IsRemoved(size_t index) const;
  // Hands the additions, removals and changes to the document.
  void Apply();

  KivWindowHandle owner() const { return owner_; }
  MidiContext* GetMidiContext() const { return context_; }

 protected:
  // The editor the list uses (tests drive their own).
  virtual std::unique_ptr<VekMidiLinkEdit> MakeEditor() const;

 private:
  // The synth's current copy of the entry's parameter (null when the module or the parameter
  // is gone); owned by the caller.
  std::unique_ptr<Parameter> CloneParameter(const MidiLinkInfo& entry) const;

  MidiContext* context_;
  KivWindowHandle owner_;
  SynthDocument* document_;
  std::vector<MidiLinkInfo> links_;
};
