// A host hands back whatever its project holds as the instrument's state: a running instance
// with the instrument takes it (compressed, a legacy text bank or plain text). Whatever it holds,
// the instance stays sound: its polyphony, MIDI channel and programs within their ranges, its
// state writable and readable again, its audio finite; a chunk that does not read whole in its
// form leaves the state as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kiv/services/kiv_compressed_buffer.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/vek_legacy_bank.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_state_chunk.h"
#include "vek/vek_xml_state_parser.h"

namespace {

// One instance for the whole run, as a host keeps its plug-in; every so many inputs it goes
// back to the state it started with.
struct Instance {
  Instance() {
    if (!vek.StartInstrument()) std::abort();
    KivCompressedBuffer buffer;
    if (!vek.GetStateChunk(buffer, false)) std::abort();
    start.assign(buffer.PackedData(), buffer.PackedData() + buffer.PackedSize());
    state = vek.StateText();
  }
  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
  std::vector<uint8_t> start;
  std::string state;  // the state text as the last input left it
  int inputs = 0;
};

void Check(LyrantHeadlessVek& vek, const std::string& state) {
  if (vek.GetMidiChannel() < 1 || vek.GetMidiChannel() > 16) std::abort();
  SynthDocument* document = vek.GetCurrentDocument();
  if (document && !document->IsBlank()) {
    if (document->GetPolyphony() < 1 || document->GetPolyphony() > 32) std::abort();
  }
  const VekMidiBank& bank = *vek.GetMidiBank();
  if (bank.GetProgramCount() != 128 || bank.GetCurrentIndex() < 0 ||
      bank.GetCurrentIndex() >= 128) {
    std::abort();
  }
  VekXmlStateParser parser;
  if (!parser.ParseText(state.data(), state.size())) std::abort();
  std::vector<float> left, right;
  vek.RenderFrames(256, left, right);
  for (size_t i = 0; i < left.size(); ++i) {
    if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
  }
}

// Whether the chunk reads whole in its form (only such a chunk may change the instance).
bool ReadsWhole(const uint8_t* data, size_t size) {
  const int length = static_cast<int>(size);
  switch (vek_state_chunk_form(data, length)) {
    case VekChunkForm::kCompressed: {
      std::string text;
      VekXmlStateParser parser;
      return vek_unpack_state_chunk(data, length, text) &&
             parser.ParseText(text.data(), text.size());
    }
    case VekChunkForm::kLegacyBank: {
      VekLegacyBank bank;
      return bank.Read(reinterpret_cast<const char*>(data), size);
    }
    case VekChunkForm::kPlainText: {
      VekXmlStateParser parser;
      return parser.ParseText(reinterpret_cast<const char*>(data), size);
    }
  }
  return true;
}

Instance* instance = nullptr;

}  // namespace

// The instance starts before the first input: starting the instrument takes seconds on a
// loaded machine, and inside an input it would count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  instance = new Instance();
  // At the end the instance shuts down and its user folder goes.
  std::atexit([] { delete instance; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  LyrantHeadlessVek& vek = instance->vek;
  if (++instance->inputs % 64 == 0) {
    vek.SetStateChunk(instance->start.data(), static_cast<int>(instance->start.size()));
    instance->state = vek.StateText();
  }
  const bool whole = size > 0 && ReadsWhole(data, size);
  vek.SetStateChunk(data, static_cast<int>(size));
  // Writing the whole state is most of an input's cost: it is written once per input.
  std::string after = vek.StateText();
  if (!whole && after != instance->state) std::abort();
  instance->state = std::move(after);
  Check(vek, instance->state);
  return 0;
}
