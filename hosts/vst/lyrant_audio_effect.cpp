/*
 * Passes fixed identity data to the shell's constructor, which declares it to the host, and makes
 * a fresh document per request.
 */
#include "hosts/vst/lyrant_audio_effect.h"

#include "vek/lyrant_document.h"

namespace {
// Initialized by position, so the order must match VekEffectIdentity's fields.
const VekEffectIdentity kLyrant = {
    LyrantAudioEffect::kUniqueId,
    LyrantAudioEffect::kProgramCount,
    LyrantAudioEffect::kParameterCount,
    2,                  // vendor version
    "Orvanel",          // vendor
    "Lyrant ZR-3 1.1",  // product name and version
};
}  // namespace

LyrantAudioEffect::LyrantAudioEffect(audioMasterCallback host) : VekAudioEffect(host, kLyrant) {}

SynthDocument* LyrantAudioEffect::CreateDocument() { return new LyrantDocument(); }
