#pragma once
// A headless instance that plays the instrument: its documents are LyrantDocuments whose synths
// start from a fixed seed, so that the same notes render the same samples. It starts as the
// plug-in forms do: the application, the initial document with the default instrument, and the
// first MIDI input.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/vek/headless_vek.h"
#include "vek/lyrant_document.h"

class LyrantHeadlessVek : public HeadlessVek {
 public:
  static constexpr uint32_t kSeed = 7;
  static constexpr int kBlock = 512;

  using HeadlessVek::HeadlessVek;
  ~LyrantHeadlessVek() override;

  SynthDocument* CreateDocument() override;

  // Start, the initial document and MIDI input 0; false when any of them failed.
  bool StartInstrument();
  LyrantDocument* Document() const;
  HeadlessParameterSet* Parameters() const;

  // Renders frames in blocks of kBlock and appends them to the two channels.
  void RenderFrames(int frames, std::vector<float>& left, std::vector<float>& right);
  // The program changes the audio thread queued, applied as the host's timer does.
  void DrainProgramChanges();
  // The state text as hosts receive it, unpacked.
  std::string StateText();
  // The current document's synth state and MIDI links as text.
  std::string SynthState() const;
  std::string MidiLinksText() const;
  // A MIDI link map of the text stored in the shipped library's "Factory" folder; its node.
  KivDbRowPtr AddFactoryMidiLinks(const std::string& name, const std::string& text);
};
