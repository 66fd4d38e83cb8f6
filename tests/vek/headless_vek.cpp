/*
 * Implements the parts that let a test run the application object without hardware. A TestRegistry
 * sets up an identity and removes its data when destroyed, a TestDocument produces the sound, and
 * HeadlessVek connects them to headless ports. Documents are added and selected under a processing
 * guard; Render then sends a block through the open output port's callback.
 */
#include "tests/vek/headless_vek.h"

#include <filesystem>

#include "kiv/services/kiv_names.h"
#include "kiv/platform/kiv_platform_services.h"
#include "tests/support/registry_cleanup.h"
#include "vek/vek_processing_guard.h"

TestRegistry::TestRegistry() {
  // The same eight characters go into both names, so they belong together and differ from those of
  // a parallel run.
  const std::string unique = kiv_make_uuid_prefix().substr(1, 8);
  Adopt("LyrantTest" + unique, "LyrantTestKey" + unique);
}

TestRegistry::TestRegistry(const std::string& application_name, const std::string& product_key)
    : owns_user_data_(false) {
  Adopt(application_name, product_key);
}

void TestRegistry::Adopt(const std::string& application_name, const std::string& product_key) {
  application_name_ = application_name;
  product_key_ = product_key;
  // Set before the key is opened, so that the path below belongs to this identity.
  InitIdentityAs(application_name_, product_key_);
  KivRegistryKey* key = kiv_platform_registry_open(kKivHiveLocalMachine, ProductKeyPath(),
                                                   KivRegistryAccess::CreateAll);
  if (key) {
    kiv_platform_registry_write_text(key, "InstallationPath", LYRANT_FACTORY_INSTALLATION);
    kiv_platform_registry_close(key);
  }
}

TestRegistry::~TestRegistry() {
  // False for the constructor that borrows another process's identity, whose data must survive
  // this object.
  if (owns_user_data_) RemoveUserData();
}

std::string TestRegistry::UserLibraryPath() const {
  std::string path;
  VekRegistry::GetUserDatabasePath(path);
  return path;
}

void TestRegistry::RemoveUserData() {
  std::string folder;
  if (kiv_app_data_folder(folder)) {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing a filesystem_error, which
    // must not escape from the destructor that calls this.
    std::filesystem::remove_all(folder, ignored);
  }
  remove_test_product_keys(product_key_);
}

void TestDocument::Close() {
  closed = true;
  // Evaluated while closing, to show whether the application still had its parts then; a document
  // without an application records false.
  closed_with_everything = vek_ && vek_->GetDatabase() && vek_->GetMidiContext() &&
                           vek_->GetAudioPortManager().GetOutputPort() &&
                           vek_->GetSyncInputPort();
}

bool TestDocument::Process(intptr_t, int frames, float** outputs) {
  ++process_calls;
  // The test's function replaces the constant fill entirely, and its result, including a failure,
  // is passed on.
  if (renderer) return renderer(frames, outputs);
  for (int i = 0; i < frames; ++i) {
    outputs[0][i] = level;
    outputs[1][i] = level;
  }
  return true;
}

HeadlessVek::~HeadlessVek() = default;

CPortFactory* HeadlessVek::CreatePortFactory() {
  auto* factory = new HeadlessPortFactory(sample_rate_, devices_);
  // The switches are copied once, so a test has to set them before the ports start or change them
  // on the factory itself.
  factory->scripted_sync = scripted_sync;
  factory->enumerates = factory_enumerates;
  return factory;
}

bool HeadlessVek::StartPortsOnly() {
  VekProcessingGuard guard(this, false);
  return StartPorts();
}

TestDocument* HeadlessVek::AddTestDocument(std::unique_ptr<TestDocument> document) {
  if (!document) document = std::make_unique<TestDocument>(this);
  // Taken before the move below empties the unique_ptr.
  TestDocument* added = document.get();
  // Made for the output's rate, as a document's Init makes it (no change to count).
  added->SynthDocument::SetSampleRate(GetOutputSampleRate(), false);
  // Held to the end of the function, so no block runs between the change to the list and the
  // change of the current document.
  VekProcessingGuard guard(this, false);
  documents_.push_back(std::move(document));
  current_document_ = std::prev(documents_.end());
  return added;
}

void HeadlessVek::SelectDocument(SynthDocument* document) {
  VekProcessingGuard guard(this, false);
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    // A document that is not in the list leaves the selection as it was.
    if (it->get() == document) current_document_ = it;
  }
}

HeadlessPortFactory* HeadlessVek::Factory() const {
  // The cast holds because CreatePortFactory above makes this type.
  return static_cast<HeadlessPortFactory*>(GetPortFactory());
}

HeadlessAudioOutputPort* HeadlessVek::OutputPort() {
  return static_cast<HeadlessAudioOutputPort*>(GetAudioPortManager().GetOutputPort());
}

int HeadlessVek::Render(int frames, float* left, float* right) {
  // The ports must have been started, since the open output port is used directly.
  return OutputPort()->RenderBlock(frames, left, right);
}

void HeadlessVek::PostMidi(int offset, uint8_t status, uint8_t data1, uint8_t data2) {
  CMidiInputPortManager& midi = GetMidiInputPortManager();
  if (midi.GetOpenPortCount() == 0) midi.OpenPort(0);
  midi.GetPort(0)->PostEvent(t_midi_event{offset, status, data1, data2});
}

double HeadlessVek::MeasureBlockMicroseconds() const {
  if (scripted_loads_.empty()) return Vek::MeasureBlockMicroseconds();
  const double percent = scripted_loads_.front();
  // Each measurement uses up one scripted value; when none is left, the real stopwatch takes over
  // again.
  scripted_loads_.erase(scripted_loads_.begin());
  // For example, 50 percent of a 441-frame block at 44100 Hz: the block lasts 10000 microseconds,
  // so the result is 5000.
  return percent / 100.0 * last_frames_ * 1000000.0 / GetOutputSampleRate();
}
