/*
 * Runs the instrument without a window, on documents whose synths are seeded alike, and reads back
 * the sound and state it produces. StartInstrument comes first: it opens the document that the
 * parameter and text accessors then reach through Document(). Rendering appends to the caller's
 * vectors, so successive calls build one continuous take.
 */
#include "tests/vek/lyrant_headless_vek.h"

#include <algorithm>
#include <sstream>

#include "kiv/services/kiv_clock.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_tree.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"

LyrantHeadlessVek::~LyrantHeadlessVek() = default;

SynthDocument* LyrantHeadlessVek::CreateDocument() {
  auto* document = new LyrantDocument();
  document->SetSynthSeed(kSeed);
  return document;
}

bool LyrantHeadlessVek::StartInstrument() {
  // The chain stops at the first failure, so no port is opened without a document.
  return Start() && OpenInitialDocument(false) && GetMidiInputPortManager().OpenPort(0);
}

LyrantDocument* LyrantHeadlessVek::Document() const {
  // The cast is unchecked; it relies on CreateDocument making a LyrantDocument.
  return static_cast<LyrantDocument*>(GetCurrentDocument());
}

HeadlessParameterSet* LyrantHeadlessVek::Parameters() const {
  return static_cast<HeadlessParameterSet*>(Document()->GetParameterSet());
}

void LyrantHeadlessVek::RenderFrames(int frames, std::vector<float>& left,
                                     std::vector<float>& right) {
  std::vector<float> l(kBlock), r(kBlock);
  for (int done = 0; done < frames; done += kBlock) {
    // The last block is cut to what is left: 1000 frames render as 512 and then 488.
    const int count = std::min(kBlock, frames - done);
    Render(count, l.data(), r.data());
    left.insert(left.end(), l.begin(), l.begin() + count);
    right.insert(right.end(), r.begin(), r.begin() + count);
  }
}

void LyrantHeadlessVek::DrainProgramChanges() { ApplyProgramChanges(notifications); }

std::string LyrantHeadlessVek::StateText() {
  std::ostringstream out;
  WriteState(out);
  return out.str();
}

std::string LyrantHeadlessVek::SynthState() const {
  std::string text;
  Document()->SavePresetText(text, false);
  return text;
}

std::string LyrantHeadlessVek::MidiLinksText() const {
  std::string text;
  Document()->WriteMidiLinksText(text, false);
  return text;
}

KivDbRowPtr LyrantHeadlessVek::AddFactoryMidiLinks(const std::string& name,
                                                   const std::string& text) {
  VekDb& db = *GetDatabase();
  const KivDbRowPtr factory = FindTreeRowByPath({"Instruments", "Lyrant ZR-3", "Factory"});
  const KivDbRowPtr row = db.MidiLinks().Create(factory->GetId(), name, "", "", "", text,
                                                kiv_local_time(), kiv_local_time(), 1);
  // Create gives the link map's own row, so its tree node is looked up by that row's id.
  return db.Tree().GetByTypeAndItem(VekDbTree::eMidiLink, row->GetId());
}
