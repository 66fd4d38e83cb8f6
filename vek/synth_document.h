#pragma once
// A document: one open instrument with the synth that plays it. The application owns its
// documents and calls them through this interface; the document classes fill it in.

#include <cstdint>

#include "kiv/kiv_msg.h"

class SynthDocument : public KivSubject {
 public:
  ~SynthDocument() override = default;

  // Lets go of the synth and what the document holds of the library; the owner then deletes it.
  virtual void Close() = 0;
  // Audio thread: renders one block into the two output channels. False when it failed.
  virtual bool Process(intptr_t first_argument, int frame_count, float** outputs) = 0;
  virtual bool SetPolyphony(int voices) = 0;
  // The new rate; the synth is made again for it only with rebuild.
  virtual void SetSampleRate(int sample_rate, bool rebuild) = 0;
  // Switches between the edited and the stored preset.
  virtual void ToggleCompare() = 0;
};
