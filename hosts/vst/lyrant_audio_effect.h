/*
 * Fixes the ID and counts given to the shell; without LYRANT_VST_EDITOR the shell's null editor
 * window stands.
 */
#pragma once
// The instrument's effect: Lyrant's identity on the VST 2 effect shell.

#include "hosts/vst/vek_audio_effect.h"

class LyrantAudioEffect : public VekAudioEffect {
 public:
  static constexpr int32_t kUniqueId = vst_four_chars('L', 'y', 'r', 'n');
  static constexpr int32_t kProgramCount = 128;
  // Also sizes the shell's array of last-read values: indexes run 0 to 175.
  static constexpr int32_t kParameterCount = 176;

  explicit LyrantAudioEffect(audioMasterCallback host);

  SynthDocument* CreateDocument() override;
#ifdef LYRANT_VST_EDITOR
  VekWindowVst* CreateEditorWindow(VekVst* application) override;
  KivSize GetEditorSize() override;
#endif
};
