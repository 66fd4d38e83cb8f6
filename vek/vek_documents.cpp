// The application's documents and the program selection: opening library items into documents,
// the current document, closing, and choosing programs of the bank from MIDI, the host or the
// user. GUI thread only; whatever changes the list, the current document or the loaded program
// holds processing suspended.
#include <exception>
#include <list>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_fpu_guard.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_tree.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_library_rows.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_pending_program_changes.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

constexpr char kSource[] = "vek_documents.cpp";
// Parent links deeper than this are taken for a cycle in the stored tree.
constexpr int kMaxTreeDepth = 1000;

const VekDbTree* AsNode(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

}  // namespace

std::list<std::unique_ptr<SynthDocument>>::iterator Vek::FindDocument(SynthDocument* document) {
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (it->get() == document) return it;
  }
  return documents_.end();
}

void Vek::MakeCurrent(std::list<std::unique_ptr<SynthDocument>>::iterator document) {
  VekProcessingGuard guard(this, false);
  SynthDocument* previous = GetCurrentDocument();
  RequestAllNotesOff();
  // A document that was not current when the rate changed still plays a synth of the old rate.
  (*document)->SetSampleRate(GetOutputSampleRate(), true);
  current_document_ = document;
  document_subject_.Notify(VekCurrentDocChangedMsg(previous, document->get()));
}

void Vek::RemoveDocument(SynthDocument* document) {
  VekProcessingGuard guard(this, false);
  auto it = FindDocument(document);
  if (it == documents_.end()) return;
  if (it == current_document_) current_document_ = documents_.end();
  std::unique_ptr<SynthDocument> removed = std::move(*it);
  documents_.erase(it);
  removed->Close();
  DisposeDocument(std::move(removed));
}

void Vek::DisposeDocument(std::unique_ptr<SynthDocument> document) {
  // The window's document UIs point at the document until they hear it closed; a host thread's
  // news reaches them later on the window's thread, and the document stays until then.
  std::shared_ptr<SynthDocument> closed(std::move(document));
  GetOrderLock().DeleteLater([closed]() mutable { closed.reset(); });
}

SynthDocument* Vek::AddDocument() {
  SynthDocument* current = GetCurrentDocument();
  if (current && start_document_reusable_ && current->IsBlank()) {
    start_document_reusable_ = false;
    return current;
  }
  std::unique_ptr<SynthDocument> document(CreateDocument());
  std::unique_ptr<VekParameterSet> parameter_set(CreateParameterSet());
  if (!document || !parameter_set) {
    kiv_warning(nullptr, kSource, __LINE__, "Could not create a new document.");
    return nullptr;
  }
  SynthDocument* added = document.get();
  {
    VekProcessingGuard guard(this, false);
    documents_.push_back(std::move(document));
  }
  if (!added->Init(this, &midi_ports_, &type_repository_, GetOutputSampleRate(), database_.get(),
                   parameter_set.release(), sync_port_.get())) {
    RemoveDocument(added);
    return nullptr;
  }
  return added;
}

bool Vek::OpenInitialDocument(bool skip_default) {
  SynthDocument* document = AddDocument();
  if (!document) return false;
  document_subject_.Notify(VekNewDocumentMsg(document));
  {
    VekProcessingGuard guard(this, false);
    current_document_ = FindDocument(document);
  }
  int instrument = 0;
  VekRegistry::GetDefaultInstrument(instrument);
  if (instrument != 0 && !skip_default) {
    const KivDbRowPtr node = vek_find_node(database_.get(), VekDbTree::eInstrument, instrument);
    if (node) {
      SetCurrentMode(kPlayerMode);
      OpenInstrument(node, true, true);
      return true;
    }
  }
  SetCurrentMode(kBuilderMode);
  document_subject_.Notify(VekCurrentDocChangedMsg(nullptr, GetCurrentDocument()));
  return true;
}

bool Vek::OpenInstrument(const KivDbRowPtr& instrument_node, bool, bool load_default_midi_links) {
  if (!instrument_node) return false;
  KivFpuGuard fpu;
  VekProcessingGuard guard(this, false);
  SynthDocument* current = GetCurrentDocument();
  if (start_document_reusable_ && current && current->IsBlank()) {
    current_document_ = documents_.end();
    document_subject_.Notify(VekForceCloseDocumentMsg(current));
    RemoveDocument(current);
  }
  const int instrument = AsNode(instrument_node)->GetItem();
  auto found = documents_.end();
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if (!(*it)->HasNoInstrument() && (*it)->GetInstrumentId() == instrument) {
      found = it;
      break;
    }
  }
  if (found == documents_.end()) {
    SynthDocument* document = AddDocument();
    if (!document) return false;
    if (!document->LoadInstrument(instrument_node)) {
      RemoveDocument(document);
      if (documents_.empty()) OpenBlankStartDocument();
      return false;
    }
    document_subject_.Notify(VekNewDocumentMsg(document));
    found = FindDocument(document);
  } else if (found == current_document_) {
    return true;
  }
  MakeCurrent(found);
  SynthDocument* document = found->get();
  const KivDbRowPtr patch =
      database_ ? vek_find_row(database_->Patches(), instrument) : KivDbRowPtr();
  if (patch) {
    document->LoadCurrentProgram(true);
    KivDbRowPtr midi_links;
    if (load_default_midi_links) {
      try {
        midi_links = patch.As<VekDbPatch>()->GetDefaultMidiLink();
      } catch (const std::exception&) {
        midi_links.Reset();
      }
    }
    if (midi_links) {
      const KivDbRowPtr node =
          vek_find_node(database_.get(), VekDbTree::eMidiLink, midi_links->GetId());
      if (node) document->LoadMidiLinks(node);
    }
  }
  start_document_reusable_ = false;
  return true;
}

KivDbRowPtr Vek::FindInstrumentAbove(const KivDbRowPtr& node) {
  KivDbRowPtr row = node;
  try {
    for (int depth = 0; row && depth < kMaxTreeDepth; ++depth) {
      switch (AsNode(row)->GetType()) {
        case VekDbTree::eInstrument:
          return row;
        case VekDbTree::eRoot:
        case VekDbTree::eModule:
        case VekDbTree::eLibrary:
          return KivDbRowPtr();
        default:
          row = AsNode(row)->GetParent();
      }
    }
  } catch (const std::exception&) {
  }
  return KivDbRowPtr();
}

bool Vek::OpenInstrumentOfItem(const KivDbRowPtr& node) {
  const KivDbRowPtr instrument = FindInstrumentAbove(node);
  if (!instrument) return false;
  const int id = AsNode(instrument)->GetItem();
  for (auto it = documents_.begin(); it != documents_.end(); ++it) {
    if ((*it)->HasNoInstrument() || (*it)->GetInstrumentId() != id) continue;
    if (it != current_document_) MakeCurrent(it);
    return true;
  }
  const KivDbRowPtr instrument_node = vek_find_node(database_.get(), VekDbTree::eInstrument, id);
  if (!instrument_node) {
    kiv_warning(nullptr, kSource, __LINE__,
                "Unable to find the instrument associated to the preset or midi links you "
                "chose.\nIt has probably been deleted.");
    return false;
  }
  OpenInstrument(instrument_node, true, true);
  SynthDocument* current = GetCurrentDocument();
  return current && !current->HasNoInstrument() && current->GetInstrumentId() == id;
}

void Vek::OpenPreset(const KivDbRowPtr& preset_node, bool open_instrument, int mode) {
  KivFpuGuard fpu;
  if (!preset_node || preset_node->IsDeleted()) return;
  if (mode == kPlayerMode && open_instrument && !OpenInstrumentOfItem(preset_node)) return;
  LoadRowIntoCurrentProgram(preset_node, true);
}

void Vek::OpenMidiLinks(const KivDbRowPtr& midi_links_node, bool open_instrument) {
  KivFpuGuard fpu;
  if (!midi_links_node || midi_links_node->IsDeleted()) return;
  if (open_instrument && !OpenInstrumentOfItem(midi_links_node)) return;
  if (SynthDocument* document = GetCurrentDocument()) document->LoadMidiLinks(midi_links_node);
}

void Vek::OpenPerformance(const KivDbRowPtr& performance_node) {
  if (!performance_node || !database_) return;
  KivFpuGuard fpu;
  VekProcessingGuard guard(this, false);
  try {
    const KivDbRowPtr row = database_->Performances().GetById(AsNode(performance_node)->GetItem());
    if (!row) return;
    const VekDbPerformance* performance = row.As<VekDbPerformance>();
    VekDbTreeTable& tree = database_->Tree();
    const KivDbRowPtr instrument =
        tree.GetByTypeAndItem(VekDbTree::eInstrument, performance->id_patch);
    if (!instrument) return;
    KivDbRowPtr preset;
    if (performance->id_preset > 0) {
      preset = tree.GetByTypeAndItem(VekDbTree::ePreset, performance->id_preset);
    }
    KivDbRowPtr midi_links;
    if (performance->id_midilink >= 1) {
      midi_links = tree.GetByTypeAndItem(VekDbTree::eMidiLink, performance->id_midilink);
    }
    const int polyphony = performance->polyphony;
    OpenInstrument(instrument, false, false);
    // A polyphony outside 1..32 (an imported row) leaves the document's own.
    if (SynthDocument* document = GetCurrentDocument()) document->SetPolyphony(polyphony);
    if (preset) OpenPreset(preset, false, kPlayerMode);
    if (midi_links) OpenMidiLinks(midi_links, false);
  } catch (const std::exception&) {
    // The library could not be read: the performance opens as far as it got.
  }
}

void Vek::CloseCurrentDocument(bool store_program) {
  SynthDocument* document = GetCurrentDocument();
  if (!document) return;
  VekProcessingGuard guard(this, false);
  if (store_program && bank_) document->StoreCurrentProgram(false);
  std::unique_ptr<SynthDocument> closing;
  if (documents_.size() < 2) {
    current_document_ = documents_.end();
    document_subject_.Notify(VekForceCloseDocumentMsg(document));
    auto it = FindDocument(document);
    closing = std::move(*it);
    documents_.erase(it);
    if (!store_program) OpenBlankStartDocument();
  } else {
    SelectNextDocument();
    document_subject_.Notify(VekForceCloseDocumentMsg(document));
    auto it = FindDocument(document);
    closing = std::move(*it);
    documents_.erase(it);
  }
  closing->Close();
  DisposeDocument(std::move(closing));
}

void Vek::OpenBlankStartDocument() {
  SynthDocument* replacement = AddDocument();
  if (!replacement) return;
  SetCurrentMode(kBuilderMode);
  document_subject_.Notify(VekNewDocumentMsg(replacement));
  {
    VekProcessingGuard guard(this, false);
    current_document_ = FindDocument(replacement);
  }
  document_subject_.Notify(VekCurrentDocChangedMsg(nullptr, replacement));
  start_document_reusable_ = true;
}

bool Vek::SelectNextDocument() {
  if (documents_.size() < 2) return false;
  auto next = current_document_;
  if (next != documents_.end()) ++next;
  if (next == documents_.end()) next = documents_.begin();
  MakeCurrent(next);
  return true;
}

bool Vek::IsCurrentDocumentBlank() const {
  const SynthDocument* current = GetCurrentDocument();
  return !current || (start_document_reusable_ && current->IsBlank());
}

bool Vek::SelectProgram(int number) {
  if (!bank_ || number < 1 || number > bank_->GetProgramCount()) return false;
  OnProgramChange(midi_ports_.GetMidiChannel() - 1, number - 1);
  return true;
}

bool Vek::TakesProgramChangesOn(int channel) const {
  return channel + 1 == midi_ports_.GetMidiChannel() || midi_ports_.GetOmni();
}

void Vek::OnProgramChange(int channel, int program) {
  // A change for another channel is not for this instrument: its sound is left alone.
  if (!TakesProgramChangesOn(channel)) return;
  if (!bank_ || program < 0) return;
  VekProcessingGuard guard(this, true);
  SynthDocument* document = GetCurrentDocument();
  if (program < bank_->GetProgramCount()) {
    if (document) document->StoreCurrentProgram(false);
    bank_->SetCurrentProgram(program + 1);
    if (document) document->LoadCurrentProgram(false);
    return;
  }
  // Beyond the bank: the library's default bank may still name a preset for it.
  if (!database_) return;
  try {
    const KivDbRowPtr bank = database_->MidiBanks().GetByNumber(0);
    if (!bank) return;
    std::list<KivDbRowPtr> rows;
    database_->MidiPrograms().GetByBankAndProgram(bank->GetId(), program, rows);
    if (rows.empty()) return;
    const KivDbRowPtr preset = database_->Tree().GetByTypeAndItem(
        VekDbTree::ePreset, rows.front().As<VekDbMidiProgram>()->id_preset);
    if (preset) OpenPreset(preset, true, kPlayerMode);
  } catch (const std::exception&) {
  }
}

namespace {

// Gives the MIDI input the number of the last program change a pass took once the pass ends
// (applied, or failed): the MIDI behind the changes goes on.
struct ProgramChangesGivenBack {
  ~ProgramChangesGivenBack() { midi_ports->ProgramChangesApplied(sequence); }
  CMidiInputPortManager* midi_ports;
  uint32_t sequence;
};

}  // namespace

int Vek::ApplyProgramChanges(KivInterruptSafeQueue<MidiPortNotify>& notifications) {
  // Taken out first, then applied: each change suspends processing for a while, and MIDI that
  // keeps queueing changes meanwhile must not keep this pass going for ever.
  std::vector<MidiPortNotify> changes;
  // Each record carries its number, so a change taken the moment it was posted counts too.
  ProgramChangesGivenBack applied{&midi_ports_, 0};
  MidiPortNotify notify{};
  for (int taken = 0; taken < notifications.GetCapacity() && notifications.Pop(&notify); ++taken) {
    if (notify.type != kMidiNotifyProgramChange) continue;
    changes.push_back(notify);
    if (notify.sequence != 0) applied.sequence = notify.sequence;
  }
  for (const MidiPortNotify& change : changes) {
    OnProgramChange(static_cast<int>(change.value1), change.value2);
  }
  return static_cast<int>(changes.size());
}

bool Vek::ApplyPendingProgramChange(VekPendingProgramChanges& pending) {
  // The slots keep one change per channel, not the changes' numbers. Every change numbered up to
  // this one is in a slot by now, or was taken by an earlier pass; one posted meanwhile may be
  // taken too, and is given back by the next pass.
  ProgramChangesGivenBack applied{&midi_ports_, midi_ports_.GetProgramChangesPosted()};
  VekPendingProgramChanges::Change latest;
  if (!pending.TakeLatest([this](int channel) { return TakesProgramChangesOn(channel); },
                          &latest)) {
    return false;
  }
  OnProgramChange(latest.channel, latest.program);
  return true;
}

void Vek::SelectNextPreset() {
  if (!bank_) return;
  const int next = bank_->GetCurrentIndex() + 1;
  if (next < bank_->GetProgramCount()) OnProgramChange(midi_ports_.GetMidiChannel() - 1, next);
}

void Vek::SelectPreviousPreset() {
  if (!bank_) return;
  const int previous = bank_->GetCurrentIndex() - 1;
  if (previous >= 0) OnProgramChange(midi_ports_.GetMidiChannel() - 1, previous);
}

void Vek::ForgetUndoHistories(const VekProgramSet& programs) {
  for (const auto& document : documents_) document->ForgetUndoHistories(programs);
}

bool Vek::CopyCurrentProgram(int number) {
  if (!bank_ || number < 1 || number > bank_->GetProgramCount()) return false;
  if (SynthDocument* document = GetCurrentDocument()) {
    // The synth takes what was queued for it and the document keeps what it plays, between two
    // blocks and without a fade.
    SuspendProcessing();
    ResumeProcessing(false);
    document->StoreCurrentProgram(true);
  }
  if (number - 1 == bank_->GetCurrentIndex()) return true;
  bank_->SetProgram(number, bank_->GetCurrentProgram());
  ForgetUndoHistories(vek_program_set_of(number - 1));
  return true;
}

void Vek::LoadRowIntoCurrentProgram(const KivDbRowPtr& preset_node, bool) {
  if (!bank_) return;
  bank_->AssignRowToCurrentProgram(preset_node);
  if (SynthDocument* document = GetCurrentDocument()) document->LoadCurrentProgram(true);
}

KivDbRowPtr Vek::FindTreeRowByPath(const std::vector<std::string>& names) {
  if (names.empty() || !database_) return KivDbRowPtr();
  try {
    VekDbTreeTable& tree = database_->Tree();
    KivDbRowPtr row = tree.GetRoot();
    for (const std::string& name : names) {
      if (!row) break;
      row = tree.GetChildByName(row->GetId(), name);
    }
    return row;
  } catch (const std::exception&) {
    return KivDbRowPtr();
  }
}
