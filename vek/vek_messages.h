#pragma once
// The change messages of the application core. Each is built by its sender, delivered
// synchronously to the observers of a subject and destroyed by the sender afterwards; a message
// that carries text holds its own copy.

#include <string>
#include <utility>

#include "kiv/core/kiv_msg.h"
#include "vek/vek_midi_bank.h"

class SynthDocument;

// A document was added to the application's list.
class VekNewDocumentMsg : public KivMsg {
 public:
  explicit VekNewDocumentMsg(SynthDocument* document) : document_(document) {}
  SynthDocument* GetDocument() const { return document_; }

 private:
  SynthDocument* document_;
};

// The current document changed; the previous one is null when there was none.
class VekCurrentDocChangedMsg : public KivMsg {
 public:
  VekCurrentDocChangedMsg(SynthDocument* previous, SynthDocument* current)
      : previous_(previous), current_(current) {}
  SynthDocument* GetPrevious() const { return previous_; }
  SynthDocument* GetCurrent() const { return current_; }

 private:
  SynthDocument* previous_;
  SynthDocument* current_;
};

// The document is about to be removed and deleted: observers drop what they hold of it.
class VekForceCloseDocumentMsg : public KivMsg {
 public:
  explicit VekForceCloseDocumentMsg(SynthDocument* document) : document_(document) {}
  SynthDocument* GetDocument() const { return document_; }

 private:
  SynthDocument* document_;
};

// MIDI reached the synth since the last time the GUI looked.
class VekMidiReceivedMsg : public KivMsg {};

// The CPU load of the audio callback in percent, for the toolbar.
class VekCpuUsageChangedMsg : public KivMsg {
 public:
  explicit VekCpuUsageChangedMsg(float percent) : percent_(percent) {}
  float GetCpuUsage() const { return percent_; }

 private:
  float percent_;
};

// The player asks to toggle edit and compare of the current document.
class KivEditCompareRequestMsg : public KivMsg {};

// The player asks for another polyphony of the current document.
class KivPolyphonyChangedMsg : public KivMsg {
 public:
  explicit KivPolyphonyChangedMsg(int voices) : voices_(voices) {}
  int GetVoices() const { return voices_; }

 private:
  int voices_;
};

// The player asks for another MIDI channel; 0 means omni.
class KivMidiChannelChangedMsg : public KivMsg {
 public:
  explicit KivMidiChannelChangedMsg(int channel) : channel_(channel) {}
  int GetChannel() const { return channel_; }

 private:
  int channel_;
};

// The base of the messages whose only field is one byte.
class VekByteMsg : public KivMsg {
 public:
  explicit VekByteMsg(bool value) : value_(value) {}
  bool GetValue() const { return value_; }

 private:
  bool value_;
};

// A document's compare mode switched on or off.
class VekEditCompareMsg : public VekByteMsg {
 public:
  using VekByteMsg::VekByteMsg;
};

// The document's preset became modified or unmodified.
class PrepatchedPresetDirtyMsg : public VekByteMsg {
 public:
  using VekByteMsg::VekByteMsg;
};

// The document's MIDI links became modified or unmodified.
class PrepatchedMidiLinksDirtyMsg : public VekByteMsg {
 public:
  using VekByteMsg::VekByteMsg;
};

// The document's MIDI links were loaded, renamed or cleared.
class PrepatchedMidiLinksModifyMsg : public KivMsg {
 public:
  PrepatchedMidiLinksModifyMsg(std::string name, bool dirty)
      : name_(std::move(name)), dirty_(dirty) {}
  const std::string& GetMidiLinksName() const { return name_; }
  bool IsDirty() const { return dirty_; }

 private:
  std::string name_;
  bool dirty_;
};

// Programs of the bank were replaced (by a state or a copy): the undo histories of the panel kept
// for them undo edits of sounds that are gone, and are forgotten.
class VekProgramsReplacedMsg : public KivMsg {
 public:
  explicit VekProgramsReplacedMsg(const VekProgramSet& programs) : programs_(programs) {}
  const VekProgramSet& GetPrograms() const { return programs_; }

 private:
  VekProgramSet programs_;
};
