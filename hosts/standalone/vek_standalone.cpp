/*
 * Runs the standalone application from start-up to shutdown and connects the audio thread with the
 * GUI thread. PostMidiPortNotify queues program changes, which OnTimer applies later, but passes
 * other notifications straight to the sync port. That port is published only once the core and the
 * first document are up, and withdrawn before the core shuts down.
 */
#include "hosts/standalone/vek_standalone.h"

#include <new>

#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/ports/standalone_port_factory.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"

namespace {

std::atomic<VekStandalone*> g_standalone{nullptr};

}  // namespace

VekStandalone::VekStandalone() : Vek(false) {
  VekStandalone* none = nullptr;
  // Only the first application registers itself; a later one leaves the pointer alone. The
  // exchange needs a local, as it writes the found value there on failure.
  g_standalone.compare_exchange_strong(none, this);
}

VekStandalone::~VekStandalone() {
  CloseMainWindow();
  VekStandalone* self = this;
  // Clears the pointer only if it is this object's, so that destroying a second application does
  // not unregister the first.
  g_standalone.compare_exchange_strong(self, nullptr);
}

VekStandalone* VekStandalone::Instance() { return g_standalone.load(); }

bool VekStandalone::Start() { return StartApplication() && OpenMainWindow(); }

bool VekStandalone::StartApplication() {
  if (!Vek::Start() || !OpenInitialDocument(false)) return false;
  midi_sync_.store(dynamic_cast<CMidiSyncInputPort*>(GetSyncInputPort()));
  return true;
}

void VekStandalone::Shutdown() {
  CloseMainWindow();
  // The audio thread stops reaching the sync port before it goes.
  midi_sync_.store(nullptr);
  Vek::Shutdown();
}

bool VekStandalone::PostMidiPortNotify(const MidiPortNotify& notify) {
  if (notify.type == kMidiNotifyProgramChange) {
    program_changes_.Post(static_cast<int>(notify.value1), notify.value2);
    return true;
  }
  // Loaded once, so that the test and the call use the same pointer even if Shutdown clears the
  // member in between.
  if (CMidiSyncInputPort* sync = midi_sync_.load()) {
    sync->OnNotify(notify.type, notify.value1, notify.value2);
  }
  return true;
}

CPortFactory* VekStandalone::CreatePortFactory() {
  return new (std::nothrow) CStandalonePortFactory();
}

VekParameterSet* VekStandalone::CreateParameterSet() {
  return new (std::nothrow) VekParameterSetStandalone(this);
}

void VekStandalone::OnTimer() {
  if (!IsInsideModalLoop()) ApplyPendingProgramChange(program_changes_);
  DeliverAudioPortNotifications();
  // Whatever opened the output (a restart, the Audio dialog's switch), the synth plays at its
  // rate.
  FollowOutputSampleRate();
}
