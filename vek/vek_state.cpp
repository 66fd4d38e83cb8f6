// The state that hosts keep in their projects: writing it, the chunk forms it travels in, and
// applying a state handed back. GUI thread (or the host's thread that serialises its state
// calls); applying holds processing suspended and fades the sound back in.
#include <cstring>
#include <exception>
#include <sstream>

#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/services/kiv_names.h"
#include "library/kiv_db_values.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_legacy_bank.h"
#include "vek/vek_library_rows.h"
#include "vek/vek_library_text.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_state_chunk.h"
#include "vek/vek_state_writer.h"
#include "vek/vek_xml_state_parser.h"

namespace {

constexpr int kStateVersion = 3;
constexpr int kDefaultPolyphony = 8;
constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;
constexpr int kMinVoices = 1;
constexpr int kMaxVoices = 32;
const char kUntitledPrefix[] = "Untitled ";

std::vector<std::string> NamesOf(const std::unique_ptr<XmlPath>& path) {
  return path ? path->names : std::vector<std::string>();
}

// The bank's current program alone; none without a bank.
VekProgramSet CurrentProgramOf(const VekMidiBank* bank) {
  return bank ? vek_program_set_of(bank->GetCurrentIndex()) : VekProgramSet();
}

// Parses the whole text; null unless it is a well-formed state.
std::unique_ptr<VekXmlStateParser> ParseState(const char* text, size_t length) {
  auto parser = std::make_unique<VekXmlStateParser>();
  if (!parser->ParseText(text, length)) return nullptr;
  return parser;
}

}  // namespace

void Vek::WriteState(std::ostream& out) {
  SynthDocument* document = GetCurrentDocument();
  std::ostringstream document_element;
  if (document) {
    // The audio thread changes the synth while it renders: what the state reads of it comes from
    // the copy the document kept when processing was last suspended, so that saving never
    // interrupts the sound.
    document->StoreCurrentProgram(true);
    document->WriteDocumentElement(document_element);
  }
  const int polyphony = document ? document->GetPolyphony() : kDefaultPolyphony;
  vek_write_state_header(out, midi_channel_, omni_, polyphony);
  out << document_element.str();
  // The programs travel with the state: a project plays the same where the library and the
  // stored bank differ.
  if (bank_) bank_->WriteXml(out, false);
  vek_write_state_footer(out);
}

bool Vek::GetStateChunk(KivCompressedBuffer& buffer, bool) {
  try {
    std::ostringstream out;
    WriteState(out);
    return vek_pack_state_chunk(out.str(), buffer);
  } catch (const std::exception&) {
    // Out of memory: the host gets no chunk rather than a crash.
    buffer.Clear();
    return false;
  }
}

void Vek::SetStateChunk(const void* data, int size) {
  if (!data || size <= 0 || size > KivCompressedBuffer::kMaxPlainSize) return;
  VekProcessingGuard guard(this, true);
  try {
    ApplyStateChunk(data, size);
  } catch (const std::exception&) {
    // Out of memory part-way: the host's process goes on with what was applied.
  }
}

void Vek::ApplyStateChunk(const void* data, int size) {
  std::unique_ptr<VekXmlStateParser> state;
  switch (vek_state_chunk_form(data, size)) {
    case VekChunkForm::kCompressed: {
      std::string text;
      if (vek_unpack_state_chunk(data, size, text)) state = ParseState(text.data(), text.size());
      break;
    }
    case VekChunkForm::kLegacyBank: {
      VekLegacyBank legacy;
      if (legacy.Read(static_cast<const char*>(data), static_cast<size_t>(size))) {
        ApplyLegacyBank(legacy);
      }
      return;
    }
    case VekChunkForm::kPlainText:
      state = ParseState(static_cast<const char*>(data), static_cast<size_t>(size));
      break;
  }
  // A chunk that does not read whole changes nothing.
  if (state) ApplyState(*state);
}

void Vek::ApplyState(const VekXmlStateParser& state) {
  const int version = state.version;
  if (version < 1 || version > kStateVersion) return;
  VekProcessingGuard guard(this, false);
  if (version >= 2) {
    const int channel = state.midi_channel >= kFirstChannel && state.midi_channel <= kLastChannel
                            ? state.midi_channel
                            : midi_channel_;
    if (channel != midi_channel_ || state.omni != omni_) SetMidiChannelAndOmni(channel, state.omni);
  }
  if (version == kStateVersion) {
    SynthDocument* document = GetCurrentDocument();
    if (!document) return;
    if (state.polyphony >= kMinVoices && state.polyphony <= kMaxVoices) {
      document->SetPolyphony(state.polyphony);
    }
    // States written since they carry the program bank also carry their MIDI links.
    const bool carries_sound = state.bank != nullptr;
    const XmlDocument* parsed = state.documents.size() == 1 && state.documents[0]->version == 2
                                    ? state.documents[0].get()
                                    : nullptr;
    if (parsed) {
      document->RestoreState(FindTreeRowByPath(NamesOf(parsed->midilink)), *parsed, carries_sound);
    }
    VekProgramSet replaced;
    if (carries_sound && bank_) {
      bank_->ApplyState(*state.bank);
      replaced = state.bank->present;
    }
    // The program that plays takes the state's sound, whether or not its bank carried it. Its
    // history goes first: no step of it may undo into the state should the load stop half-way.
    ForgetUndoHistories(replaced | CurrentProgramOf(bank_.get()));
    document->LoadCurrentProgram(true);
    if (parsed) document->ApplyHostChanges(parsed->host_changes);
    return;
  }
  if (!state.documents.empty()) {
    // Close down to a blank start document (a bounded walk: each close removes one).
    for (size_t left = documents_.size() + 1; left > 0 && !IsCurrentDocumentBlank(); --left) {
      CloseCurrentDocument(false);
    }
    for (size_t i = 1; i < state.documents.size(); ++i) ApplyDocumentState(*state.documents[i]);
    ApplyDocumentState(*state.documents[0]);
    // The current program plays the first document's preset now.
    ForgetUndoHistories(CurrentProgramOf(bank_.get()));
  }
  if (version == 2 && state.performance) {
    const XmlPerformanceState& performance = *state.performance;
    SynthDocument* document = GetCurrentDocument();
    if (document && performance.polyphony >= kMinVoices && performance.polyphony <= kMaxVoices) {
      document->SetPolyphony(performance.polyphony);
    }
    SetCurrentMode(performance.player ? kPlayerMode : kBuilderMode);
  }
}

void Vek::ApplyDocumentState(const XmlDocument& state) {
  VekProcessingGuard guard(this, false);
  const KivDbRowPtr patch = FindTreeRowByPath(NamesOf(state.patch));
  const KivDbRowPtr preset = FindTreeRowByPath(NamesOf(state.preset));
  const KivDbRowPtr midi_links = FindTreeRowByPath(NamesOf(state.midilink));
  if (patch) {
    const KivDbRowPtr instrument = FindInstrumentAbove(patch);
    if (instrument && OpenInstrument(instrument, false, false)) {
      if (SynthDocument* document = GetCurrentDocument()) {
        document->OpenPresetAndMidiLinks(preset, midi_links);
      }
    }
    return;
  }
  SynthDocument* document = AddDocument();
  if (!document) return;
  if (document != GetCurrentDocument()) {
    // A document of its own is shown like every other one.
    document_subject_.Notify(VekNewDocumentMsg(document));
    MakeCurrent(FindDocument(document));
  }
  document->OpenPresetAndMidiLinks(preset, midi_links);
}

void Vek::SetProgramFromState(const XmlDocument& state, int number) {
  if (!bank_ || number < 1 || number > bank_->GetProgramCount()) return;
  VekMidiProgram program;
  KivDbRowPtr preset;
  const KivDbRowPtr node = FindTreeRowByPath(NamesOf(state.preset));
  if (node && node.As<VekDbTree>()->GetType() == VekDbTree::ePreset && database_) {
    preset = vek_find_row(database_->Presets(), node.As<VekDbTree>()->GetItem());
  }
  if (preset) {
    std::string source;
    preset.As<VekDbPreset>()->GetSource(source);
    source = vek_from_library(source);
    std::tm date = kiv_no_date();
    preset.As<VekDbPreset>()->GetModificationDate(date);
    program.Set(state.preset_name, state.preset_source, state.preset_source != source,
                preset->GetId(), date, kiv_make_uuid_prefix(), true);
  } else {
    program.Set(state.preset_name, state.preset_source, true, 0, vek_program_default_date(),
                kiv_make_uuid_prefix(), true);
  }
  bank_->SetProgram(number, program);
}

void Vek::ApplyLegacyBank(const VekLegacyBank& legacy) {
  if (!bank_) return;
  VekProcessingGuard guard(this, false);
  bank_->ResetPrograms();
  ForgetUndoHistories(VekProgramSet().set());
  const std::vector<VekLegacyProgram>& programs = legacy.GetPrograms();
  for (size_t i = 0; i < programs.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const VekLegacyProgram& entry = programs[i];
    if (!entry.state.empty()) {
      const std::unique_ptr<VekXmlStateParser> state =
          ParseState(entry.state.data(), entry.state.size());
      if (state && !state->documents.empty()) SetProgramFromState(*state->documents[0], number);
    }
    if (!entry.name.empty() && entry.name.rfind(kUntitledPrefix, 0) != 0) {
      bank_->SetProgramName(number, entry.name);
    }
  }
  if (SynthDocument* document = GetCurrentDocument()) document->LoadCurrentProgram(true);
}
