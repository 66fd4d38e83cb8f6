/*
 * Runs two dialogs, one choosing a single audio output port and one choosing a set of MIDI input
 * ports, and carries the choice out on the port managers. Both Run methods rebuild their entries
 * from the manager before opening the dialog, and Apply is called from within the dialog. When a
 * port fails to open, Apply warns and returns false without saving or marking a change. After such
 * a failure audio tries to return to the previous port, while MIDI keeps the ports that did open.
 */
#include "ui/dialogs/vek_port_choice.h"

#include <windows.h>

#include <algorithm>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/audio_port_manager/audio_port_manager.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"

namespace {

constexpr int kPortNameRoom = 255;

// The choice is held here and not in the model, so clicking through the list leaves the model's
// selection untouched until Apply receives the index. A value of -1 means no entry is chosen.
struct AudioDialogState {
  VekAudioPortChoice* model;
  int remembered;
};

INT_PTR CALLBACK AudioProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = vek_dialog_model<AudioDialogState>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      const auto& entries = state->model->entries();
      for (size_t index = 0; index < entries.size(); ++index) {
        // LB_INSERTSTRING puts the text at the given index and does not sort, so a list index is
        // also an index into entries and an output port index.
        SendDlgItemMessageA(dialog, IDC_AUDIO_PORTS, LB_INSERTSTRING, index,
                            reinterpret_cast<LPARAM>(entries[index].name.c_str()));
      }
      if (state->model->selection() >= 0) {
        SendDlgItemMessageA(dialog, IDC_AUDIO_PORTS, LB_SETCURSEL, state->model->selection(), 0);
      }
      state->remembered = state->model->selection();
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_AUDIO_PORTS:
          if (HIWORD(wparam) == LBN_SELCHANGE) {
            // With nothing selected LB_GETCURSEL gives LB_ERR, which is -1 and so already means
            // "no entry" to Apply.
            state->remembered = static_cast<int>(
                SendDlgItemMessageA(dialog, IDC_AUDIO_PORTS, LB_GETCURSEL, 0, 0));
          } else if (HIWORD(wparam) == LBN_DBLCLK) {
            // Posted and not sent, so the list box finishes handling the double click before the
            // dialog is confirmed.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
          }
          return TRUE;
        default:
          return vek_dialog_ok_cancel(
              dialog, wparam, [&] { return state->model->Apply(state->remembered); });
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK MidiProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* model = vek_dialog_model<VekMidiPortChoice>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      const auto& entries = model->entries();
      for (size_t index = 0; index < entries.size(); ++index) {
        SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_INSERTSTRING, index,
                            reinterpret_cast<LPARAM>(entries[index].name.c_str()));
        // LB_SETSEL takes the flag first and the index second, and the line must already be in the
        // list.
        SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_SETSEL, entries[index].selected, index);
      }
      return TRUE;
    }
    case WM_COMMAND:
      return vek_dialog_ok_cancel(dialog, wparam, [&] {
        auto& entries = model->entries();
        for (size_t index = 0; index < entries.size(); ++index) {
          // LB_GETSEL gives a positive value for a selected line, 0 for an unselected one and -1
          // on error, so an error counts as unselected.
          entries[index].selected =
              SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_GETSEL, index, 0) > 0;
        }
        return model->Apply();
      });
    default:
      return FALSE;
  }
}

}  // namespace

bool VekAudioPortChoice::Run() {
  selection_ = ports_->GetOutputPortIndex();
  entries_.clear();
  for (int index = 0; index < ports_->GetOutputPortCount(); ++index) {
    // The buffer is zeroed so that a call which writes no name leaves an empty string.
    char name[kPortNameRoom] = {};
    ports_->GetOutputPortName(index, name, kPortNameRoom);
    entries_.push_back(Entry{name, ports_->GetOutputPortSystemId(index)});
  }
  AudioDialogState state{this, selection_};
  vek_run_dialog(owner_, "IDD_DLG_AUDIO", &AudioProcedure, &state);
  return changed_;
}

bool VekAudioPortChoice::OpenChosen(int index) {
  if (index >= 0) return ports_->OpenOutputPort(index, true);
  // No entry chosen: the silent port, when the list has one.
  bool opened = true;
  // The port is looked up by its saved name, not by its display name. If no port is saved as
  // "None", nothing is opened and the result is still true, so Apply goes on with the output
  // closed.
  for (int port = 0; port < ports_->GetOutputPortCount(); ++port) {
    std::string saved;
    ports_->GetOutputPortSavedName(port, saved);
    if (saved == "None") opened = ports_->OpenOutputPort(port, true);
  }
  return opened;
}

bool VekAudioPortChoice::Apply(int index) {
  // Read before the port is closed, since it is needed both to detect an unchanged choice and to
  // return to after a failure.
  const int previous = ports_->GetOutputPortIndex();
  // Sound is interrupted only when needed: the same port is reopened only if it is not yet the
  // saved one. An unchanged, saved choice goes straight to the registry save and still counts as a
  // change.
  if (!(index == previous && ports_->IsCurrentPortSaved())) {
    ports_->CloseOutputPort();
    if (!OpenChosen(index)) {
      // The sound goes on through the port that worked before.
      const bool reopened = previous >= 0 && ports_->OpenOutputPort(previous, false);
      char name[kPortNameRoom] = {};
      if (index >= 0) ports_->GetOutputPortName(index, name, kPortNameRoom);
      std::string text = std::string("The audio port \"") + (index >= 0 ? name : "None") +
                         "\" could not be opened. ";
      if (reopened) {
        char old_name[kPortNameRoom] = {};
        ports_->GetOutputPortName(previous, old_name, kPortNameRoom);
        text += std::string("The port \"") + old_name + "\" plays on.";
      } else {
        text += "No audio port is open.";
      }
      kiv_warning_text(owner_, __FILE__, __LINE__, text.c_str());
      return false;
    }
  }
  kiv_registry_save();
  changed_ = true;
  return true;
}

void VekMidiPortChoice::Refresh() {
  entries_.clear();
  for (int index = 0; index < ports_->GetPortCount(); ++index) {
    int id = 0;
    // A port without an id is skipped, so entry and port indexes can differ: if port 1 of three
    // has none, entry 1 is port 2. Later calls therefore go by port_id.
    if (!ports_->GetPortId(index, id)) continue;
    std::string name;
    ports_->GetPortName(id, name);
    entries_.push_back(Entry{name, id, ports_->IsPortOpen(id)});
  }
}

bool VekMidiPortChoice::Run() {
  Refresh();
  shown_ = true;
  vek_run_dialog(owner_, "IDD_DLG_MIDI", &MidiProcedure, this);
  return changed_;
}

bool VekMidiPortChoice::Apply() {
  // Ports that are open but no longer listed; collected first, as closing shortens the list.
  std::vector<int> gone;
  for (int index = 0; index < ports_->GetOpenPortCount(); ++index) {
    const int id = ports_->GetPort(index)->GetPortId();
    const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                    [id](const Entry& entry) { return entry.port_id == id; });
    if (!listed) gone.push_back(id);
  }
  for (int id : gone) ports_->ClosePort(id);
  bool all_opened = true;
  for (const Entry& entry : entries_) {
    // The state is asked anew for each entry, so only differences are acted on. If one port failed
    // and the user confirms again, the ports already opened are left alone and the failed one is
    // retried.
    const bool open = ports_->IsPortOpen(entry.port_id);
    if (open && !entry.selected) {
      ports_->ClosePort(entry.port_id);
    } else if (!open && entry.selected && !ports_->OpenPort(entry.port_id)) {
      all_opened = false;
    }
  }
  if (!all_opened) {
    kiv_warning_text(owner_, __FILE__, __LINE__, "One or more ports could not be opened.");
    return false;
  }
  ports_->SavePorts();
  changed_ = true;
  return true;
}
