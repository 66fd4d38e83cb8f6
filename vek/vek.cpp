#include "vek/vek.h"

#include <algorithm>
#include <stdexcept>

#include "kiv/services/kiv_clock.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "kiv/platform/kiv_platform.h"
#include "library/vek_db.h"
#include "library/vek_db_install.h"
#include "library/vek_db_module.h"
#include "library/vek_db_tree.h"
#include "modular/sync_input_port.h"
#include "modules/analog/graph/lyrant_module_types.h"
#include "vek/audio_port_manager/port_factory.h"
#include "vek/prepatched_registry.h"
#include "vek/synth_document.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_library_file.h"
#include "vek/vek_library_text.h"
#include "vek/vek_messages.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

constexpr char kSource[] = "vek.cpp";
// The category of the repository that never reaches the library.
constexpr char kDefaultCategory[] = "Default";

// The repository's flags that a registered type may carry, and the one that hides a type.
constexpr int kRegisteredFlag1 = 1;
constexpr int kRegisteredFlag2 = 2;
constexpr int kHiddenFlag = 10;

}  // namespace

Vek::Vek(bool plug_in) : current_document_(documents_.end()), plug_in_(plug_in) {}

Vek::~Vek() {
  // A host that never called Shutdown still gets its documents released while the ports, the
  // MIDI context and the library they use exist.
  CloseDocuments();
  kiv_stopwatch_delete(stopwatch_);
  CloseLibrary();
}

bool Vek::Start() {
  VekProcessingGuard guard(this, false);
  KivUTF8Converter::Instance();
  if (!stopwatch_) stopwatch_ = kiv_stopwatch_new();
  lyrant_register_module_types(&type_repository_);
  if (!StartPorts()) return false;
  try {
    OpenLibrary();
  } catch (const std::exception& failure) {
    CloseLibrary();
    kiv_error(nullptr, kSource, __LINE__, "Can't open database:  %s", failure.what());
    return false;
  }
  return true;
}

bool Vek::StartPorts() {
  port_factory_.reset(CreatePortFactory());
  if (!port_factory_ || !port_factory_->Initialize()) {
    port_factory_.reset();
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  if (!midi_ports_.Init(port_factory_.get(), &Vek::MidiPortNotifyCallback, this)) {
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  if (!plug_in_) {
    midi_ports_.RestorePorts();
    midi_settings_read_ = true;
  }
  int channel = 1;
  kiv_get_midi_channel(channel);
  bool omni = true;
  if (!plug_in_) kiv_get_omni_mode(omni);
  SetMidiChannelAndOmni(channel, omni);
  sync_port_.reset(port_factory_->CreateSyncInputPort());
  if (!audio_ports_.Init(port_factory_.get(), &Vek::OnAudioPortNotify, this, &Vek::RenderCallback,
                         this)) {
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  return true;
}

void Vek::OpenLibrary() {
  std::string path;
  if (!VekRegistry::GetUserDatabasePath(path) || path.empty()) {
    throw std::runtime_error("runtime error");
  }
  // Instances of this process starting at once take the file's steps one after the other:
  // one restores the factory library, and the others find the request cleared. The box that
  // tells how the restore went waits until the steps are done, so that the others do not wait
  // for the user.
  std::unique_lock<std::mutex> file_steps = vek_library_file_lock();
  bool restore = false;
  VekRegistry::GetRestoreFactory(restore);
  const std::string restored = restore ? RestoreFactoryLibrary(path) : "";
  const auto tell_restored = [&] {
    file_steps.unlock();
    if (!restored.empty()) kiv_warning_text(nullptr, kSource, __LINE__, restored.c_str());
  };
  try {
    OpenLibraryFile(path);
  } catch (...) {
    tell_restored();
    throw;
  }
  tell_restored();
  if (!IsLibraryPopulated()) RegisterInstruments();
  database_->Upgrade();
  bank_ = std::make_unique<VekMidiBank>(VekMidiBank::kProgramCount, database_.get());
  bank_->LoadFromLibrary();
}

void Vek::OpenLibraryFile(const std::string& path) {
  // Another instance may install the same file at the same moment: a file that is there
  // afterwards is the library, whoever put it there.
  if (!vek_file_exists(path) && !kiv_install_database(path) && !vek_file_exists(path)) {
    throw std::runtime_error("cannot create database");
  }
  database_ = std::make_unique<VekDb>(path);
  // Other instances (of this process or another) read while this one writes and write while
  // it reads.
  database_->UseWriteAheadJournal();
  database_path_ = path;
  vek_library_opened(database_path_);  // until CloseLibrary
}

std::string Vek::RestoreFactoryLibrary(const std::string& path) {
  VekRegistry::SetRestoreFactory(false);
  kiv_registry_save();
  // With no library yet there is nothing to keep: the shipped one is installed anyway.
  if (!vek_file_exists(path)) return "";
  const std::string backup = vek_library_backup_name(path, kiv_local_time());
  // Another instance working on the file keeps it: one of this process, or one of another
  // process, whose connection keeps the file from settling (and from being renamed on Windows).
  if (!vek_library_in_use(path) && kiv_settle_database(path) &&
      vek_rename_new_file(path, backup)) {
    if (kiv_install_database(path)) {
      return "The factory library was restored.\n\nA backup of your old library was saved in " +
             backup + ".\n\nRefer to the manual if you want to use this backup.";
    }
    // No factory library to put in its place: the user's library goes back and stays in use.
    vek_rename_new_file(backup, path);
  }
  return std::string("The factory library was not restored.\n\nMake sure that there is only "
                     "one instance of ") +
         kVekProductDisplayName + " running and try again.";
}

bool Vek::IsLibraryPopulated() {
  if (AreRegistrationKeysDown()) return false;
  KivDbRowPtr folder = database_->Tree().GetModuleFolderRoot();
  return folder && database_->Tree().CountChildren(folder->GetId()) > 0;
}

bool Vek::AreRegistrationKeysDown() const { return kiv_shift_and_control_down(); }

void Vek::RegisterInstruments() {
  VekDbTreeTable& tree = database_->Tree();
  KivDbRowPtr folder = tree.GetModuleFolderRoot();
  if (!folder) return;
  KivDbTransaction work(*database_);
  // Another instance starting at the same moment may have registered them while this one
  // waited for its turn to write.
  if (IsLibraryPopulated()) return;
  tree.DeleteSubtree(folder->GetId());
  database_->Modules().DeleteAll();
  for (int index = 0; index < type_repository_.GetCategoryCount(); ++index) {
    if (CCategory* category = type_repository_.GetCategory(index)) {
      RegisterInstrumentType(*category, folder->GetId());
    }
  }
  work.Commit();
}

void Vek::RegisterInstrumentType(CCategory& category, int parent_id) {
  const std::string name = category.GetName() ? category.GetName() : "";
  if (name == kDefaultCategory) return;
  KivDbRowPtr folder = database_->Tree().CreateItem(vek_to_library(name), VekDbTree::eFolder, 0,
                                                    parent_id, false);
  for (int index = 0; index < category.GetModuleTypeCount(); ++index) {
    CModuleType* type = category.GetModuleType(index);
    if (!type || type->GetFlag(kHiddenFlag)) continue;
    if (!type->GetCreator() && !type->GetFlag(kRegisteredFlag1) &&
        !type->GetFlag(kRegisteredFlag2)) {
      continue;
    }
    const char* display_name = type->GetDisplayName() ? type->GetDisplayName() : type->GetName();
    database_->Modules().Create(folder->GetId(), vek_to_library(display_name), type->GetName(),
                                vek_to_library(name));
  }
  for (int index = 0; index < category.GetCategoryCount(); ++index) {
    if (CCategory* child = category.GetCategory(index)) {
      RegisterInstrumentType(*child, folder->GetId());
    }
  }
}

void Vek::Shutdown() {
  VekProcessingGuard guard(this, false);
  SaveMidiSettings();
  CloseDocuments();
  audio_ports_.CloseAll();
  sync_port_.reset();
  if (!plug_in_) kiv_set_normal_priority_class();
  midi_ports_.Shutdown();
  port_factory_.reset();
  kiv_stopwatch_delete(stopwatch_);
  stopwatch_ = nullptr;
  CloseLibrary();
  kiv_registry_save();
}

void Vek::SaveSettings() {
  SaveMidiSettings();
  if (SynthDocument* document = GetCurrentDocument()) document->SaveSettings();
  kiv_registry_save();
}

void Vek::SaveMidiSettings() {
  // A start that stopped before the MIDI settings were read must not overwrite them.
  if (!midi_settings_read_) return;
  midi_ports_.SavePorts();
  kiv_set_midi_channel(midi_channel_);
  kiv_set_omni_mode(omni_);
}

void Vek::CloseLibrary() {
  bank_.reset();
  database_.reset();
  if (!database_path_.empty()) vek_library_closed(database_path_);
  database_path_.clear();
}

void Vek::CloseDocuments() {
  // No window hears of these any more: what waited for one goes first, while the ports and the
  // library it may use are still there.
  GetOrderLock().ClearHome();
  current_document_ = documents_.end();
  for (auto& document : documents_) document->Close();
  documents_.clear();
}

SynthDocument* Vek::GetCurrentDocument() const {
  return current_document_ == documents_.end() ? nullptr : current_document_->get();
}

void Vek::OnMessage(const KivMsg& message) {
  if (dynamic_cast<const KivEditCompareRequestMsg*>(&message)) {
    if (SynthDocument* document = GetCurrentDocument()) document->ToggleCompare();
  } else if (auto* polyphony = dynamic_cast<const KivPolyphonyChangedMsg*>(&message)) {
    if (SynthDocument* document = GetCurrentDocument()) {
      document->SetPolyphony(polyphony->GetVoices());
    }
  } else if (auto* channel = dynamic_cast<const KivMidiChannelChangedMsg*>(&message)) {
    // The MIDI context frees and makes channel states that the callback reads.
    VekProcessingGuard guard(this, false);
    if (channel->GetChannel() == 0) {
      SetMidiChannelAndOmni(1, true);
    } else {
      SetMidiChannelAndOmni(channel->GetChannel(), false);
    }
  }
}

void Vek::SetMidiChannelAndOmni(int channel, bool omni) {
  midi_ports_.SetMidiChannel(channel);
  midi_ports_.SetOmni(omni);
  midi_channel_ = midi_ports_.GetMidiChannel();
  omni_ = omni;
}

int Vek::OnAudioPortNotify(AudioPortNotify* notify, void* user) {
  Vek* vek = static_cast<Vek*>(user);
  if (!vek || !notify) return -1;
  if (notify->value1 == -1) {
    vek->AnswerRefusedRequest();
    return -1;
  }
  const int value = static_cast<int>(notify->value1);
  switch (notify->type) {
    case kAudioNotifyBufferSize:
      vek->audio_ports_.ApplyBufferSize(value);
      return 0;
    case kAudioNotifySampleRate:
      vek->OnSampleRateChanged(value);
      return 0;
    case kAudioNotifyFormat:
      vek->audio_ports_.ApplyFormat(value);
      return 0;
    case kAudioNotifyRestart:
      // The port may come back at another rate.
      vek->audio_ports_.ApplyRestart();
      vek->FollowOutputSampleRate();
      return 0;
    default:
      vek->AnswerRefusedRequest();
      return -1;
  }
}

void Vek::AnswerRefusedRequest() {
  // The output port renders only while none of its requests is pending: one the application
  // cannot take must not leave it waiting for good.
  if (CAudioPort* port = audio_ports_.GetOutputPort()) port->AcknowledgeRequest();
}

void Vek::DeliverAudioPortNotifications() { audio_ports_.DeliverNotifications(); }

void Vek::OnSampleRateChanged(int sample_rate) {
  if (!audio_ports_.GetOutputPort()) return;
  if (sample_rate <= 0) {
    // No rate to play at: the port plays on at its own.
    AnswerRefusedRequest();
    return;
  }
  // The port takes the rate and has its request answered; the documents follow the rate it then
  // plays at, which may have been its own already (a restart read it from the device). No block
  // renders in between.
  KivRealtimeGateGuiScope hold(&gate_);
  audio_ports_.ApplySampleRate(sample_rate);
  FollowOutputSampleRate();
}

void Vek::FollowOutputSampleRate() {
  if (!audio_ports_.GetOutputPort()) return;
  const int rate = GetOutputSampleRate();
  auto differs = [rate](const std::unique_ptr<SynthDocument>& document) {
    return document->GetSampleRate() != rate;
  };
  if (std::none_of(documents_.begin(), documents_.end(), differs)) return;
  KivRealtimeGateGuiScope hold(&gate_);
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (differs(*it)) (*it)->SetSampleRate(rate, it == current_document_);
  }
}

int Vek::RenderCallback(intptr_t first_argument, int frame_count, float** outputs, void* user) {
  Vek* vek = static_cast<Vek*>(user);
  if (!vek) return -1;
  return vek->ProcessAudio(first_argument, frame_count, outputs) ? 1 : 0;
}

bool Vek::MidiPortNotifyCallback(MidiPortNotify* notify, void* user) {
  Vek* vek = static_cast<Vek*>(user);
  return vek && notify && vek->PostMidiPortNotify(*notify);
}
