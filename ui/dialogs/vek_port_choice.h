#pragma once
// The standalone program's port dialogs: the audio output port (one of the list) and the MIDI
// input ports (any of the list). Each applies the choice through its port manager and stays open
// when a port cannot be opened.

#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"

class AudioPortManager;
class CMidiInputPortManager;

class VekAudioPortChoice {
 public:
  struct Entry {
    std::string name;
    int system_id;
  };

  VekAudioPortChoice(KivWindowHandle owner, AudioPortManager* ports)
      : owner_(owner), ports_(ports) {}

  // Lists the ports and runs the dialog; true when the port changed.
  bool Run();
  // Opens the port at the list index (-1: the silent "None" port) and saves the choice. When
  // the port cannot be opened the one that was open before is opened again, the user is told
  // and the answer is false.
  bool Apply(int index);

  KivWindowHandle owner() const { return owner_; }
  const std::vector<Entry>& entries() const { return entries_; }
  int selection() const { return selection_; }
  bool changed() const { return changed_; }

 private:
  bool OpenChosen(int index);

  KivWindowHandle owner_;
  AudioPortManager* ports_;
  int selection_ = -1;
  std::vector<Entry> entries_;
  bool changed_ = false;
};

class VekMidiPortChoice {
 public:
  struct Entry {
    std::string name;
    int port_id;
    bool selected;
  };

  VekMidiPortChoice(KivWindowHandle owner, CMidiInputPortManager* ports)
      : owner_(owner), ports_(ports) {}

  // Lists the ports, marking the open ones, and runs the dialog; true when the ports changed.
  bool Run();
  // Closes what is open and no longer listed or marked, opens what is marked; saves the list
  // when every port opened, else warns and answers false (the ports that opened stay open).
  bool Apply();

  KivWindowHandle owner() const { return owner_; }
  std::vector<Entry>& entries() { return entries_; }
  bool changed() const { return changed_; }

 private:
  void Refresh();

  KivWindowHandle owner_;
  CMidiInputPortManager* ports_;
  std::vector<Entry> entries_;
  bool shown_ = false;
  bool changed_ = false;
};
