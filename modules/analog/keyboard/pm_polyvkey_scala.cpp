// The keyboard's "Load Scala File" command (GUI thread) and the hand-over of the scale it reads
// to the audio thread.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modules/analog/keyboard/pm_polyvkey.h"
#include "modules/analog/keyboard/pm_polyvkey_record.h"

namespace {

constexpr const char* kSourceFile = ".\\analog\\pm_polyvkey";

// Puts the scale in the handoff and tells the keyboard. A scale still waiting from an earlier
// load is replaced; while the audio thread copies one, this waits for it (a copy is brief).
void HandOver(t_pm_polyvkey* k, const CTuningScala& scale) {
  t_scala_handoff& handoff = k->scala_handoff;
  for (;;) {
    int expected = t_scala_handoff::kFree;
    if (handoff.state.compare_exchange_strong(expected, t_scala_handoff::kFilling)) break;
    if (expected == t_scala_handoff::kReady &&
        handoff.state.compare_exchange_strong(expected, t_scala_handoff::kFilling)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  handoff.scale = scale;
  handoff.announced.store(false, std::memory_order_relaxed);
  handoff.state.store(t_scala_handoff::kReady, std::memory_order_release);
  const t_message message =
      message_make(message_int, pm_polyvkey_scala_scale, k->id, t_scala_handoff::kReady);
  // Messages reach a module by its id: one not yet registered takes the scale at its next block.
  if (k->synth_queue && k->id > 0 && k->synth_queue->Push(message)) {
    handoff.announced.store(true, std::memory_order_release);
  }
}

// The Scala folder of the installation the first time in the process, then the dialog's own.
std::string InitialFolder() {
  static bool first_use = true;
  std::string folder;
  if (first_use && !kiv_scala_folder(folder)) folder.clear();
  first_use = false;
  return folder;
}

}  // namespace

bool keyboard_take_loaded_scale(t_pm_polyvkey* k) {
  t_scala_handoff& handoff = k->scala_handoff;
  int expected = t_scala_handoff::kReady;
  if (!handoff.state.compare_exchange_strong(expected, t_scala_handoff::kTaking,
                                             std::memory_order_acq_rel)) {
    return false;
  }
  k->scala = handoff.scale;
  handoff.announced.store(true, std::memory_order_relaxed);
  handoff.state.store(t_scala_handoff::kFree, std::memory_order_release);
  keyboard_anchor_scala(k);
  k->tuning_type.SetPosition(1);
  keyboard_fill_pitch_table(k);
  module_notify(k, pm_polyvkey_tuning_type);
  return true;
}

void pm_polyvkey_load_scala(intptr_t module, void* window) {
  auto* k = static_cast<t_pm_polyvkey*>(reinterpret_cast<t_module*>(module));
  if (!k) return;
  const KivWindowHandle owner = window;
  const KivFileType type("Scala File", "", ".scl");
  const std::string folder = InitialFolder();
  std::vector<std::string> paths;
  if (!kiv_open_file_dialog(owner, paths, "Load Scala File", &type, 1, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), false, false) ||
      paths.empty()) {
    return;
  }
  auto scale = std::make_unique<CTuningScala>();
  if (!scale->LoadFile(paths.front())) {
    // The tuning in use stays.
    kiv_warning_text(owner, kSourceFile, __LINE__, "Error in Scala file.");
    return;
  }
  HandOver(k, *scale);
  module_notify_text(k, pm_polyvkey_scala_scale, scale->GetName().c_str());
}
