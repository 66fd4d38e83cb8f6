/*
 * Holds a pending choice beside a record of what the port took last, so that applying touches the
 * port only where the two differ. The constructor fills both from the port's properties, and the
 * slider and button calls change the pending side alone. Commit then applies the choice and stores
 * it.
 */
#include "hosts/standalone/ports/dsound/dsound_latency_choice.h"

#include "hosts/standalone/ports/dsound/dsound_audio_port_properties.h"
#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"
#include "hosts/standalone/ports/dsound/dsound_block_ring.h"

DSoundLatencyChoice::DSoundLatencyChoice(CAudioPort& port)
    : port_(port),
      properties_(dynamic_cast<CDSoundAudioPortProperties*>(port.GetProperties())),
      position_(0),
      rate_(0),
      bits_(16) {
  if (properties_) {
    position_ = dsound_buffer_size_position(properties_->GetBufferSize());
    rate_ = properties_->GetSampleRate();
    bits_ = CDSoundAudioPortProperties::BitsOfFormat(properties_->GetFormat());
  }
  // This is the port's real size, not the slider's. A port at 50 frames gets position 0, which
  // shows 64, so the first Apply sets 64 even if the slider was not moved.
  applied_buffer_size_ = properties_ ? properties_->GetBufferSize() : 0;
  applied_rate_ = rate_;
  applied_bits_ = bits_;
}

int DSoundLatencyChoice::GetShownBufferSize() const { return dsound_buffer_size_step(position_); }

int DSoundLatencyChoice::GetShownLatency() const {
  return port_.ComputeLatency(GetShownBufferSize(), rate_);
}

bool DSoundLatencyChoice::IsFormatEnabled(int bits) const {
  if (!properties_) return false;
  const int mask = properties_->GetSupportedFormats();
  switch (bits) {
    // Either of two mask bits enables a depth; 8, 16 and 32 are the ids FormatOfBits gives for 16,
    // 24 and 32 bits.
    case 16: return (mask & (1 | 8)) != 0;
    case 24: return (mask & (2 | 16)) != 0;
    case 32: return (mask & (4 | 32)) != 0;
    default: return false;
  }
}

bool DSoundLatencyChoice::IsRateEnabled(int hz) const {
  return properties_ && hz >= properties_->GetMinSampleRate() &&
         hz <= properties_->GetMaxSampleRate();
}

void DSoundLatencyChoice::MoveSlider(int position) {
  position_ = position < 0 ? 0
              : position >= kDSoundBufferSizeSteps ? kDSoundBufferSizeSteps - 1
                                                   : position;
}

void DSoundLatencyChoice::Apply() {
  const int buffer_size = GetShownBufferSize();
  // Worked out first so that a new size and a new format share one restart: the size branch leaves
  // the restart to the format branch below.
  const bool format_changed = bits_ != applied_bits_;
  if (buffer_size != applied_buffer_size_) {
    applied_buffer_size_ = buffer_size;
    properties_->SetBufferSize(buffer_size);
    if (!format_changed) port_.ApplyRestart();
  } else if (rate_ != applied_rate_) {
    applied_rate_ = rate_;
    if (!format_changed) port_.ApplyRestart();
  }
  if (format_changed) {
    applied_bits_ = bits_;
    properties_->SetFormat(CDSoundAudioPortProperties::FormatOfBits(bits_));
    port_.ApplyRestart();
  }
}

void DSoundLatencyChoice::Commit(KivWindowHandle owner) {
  // Apply uses the properties without checking them, so this test has to come before it.
  if (!properties_) return;
  Apply();
  DSoundAudioPortRegistry::SetBufferSize(GetShownBufferSize());
  DSoundAudioPortRegistry::SetSampleRate(rate_);
  DSoundAudioPortRegistry::SetBits(bits_);
  // Apply does not write the rate into the properties, so they still hold the port's own: 44100
  // there against a stored 48000 brings up the notice.
  if (DSoundAudioPortRegistry::GetSampleRate() != properties_->GetSampleRate()) {
    kiv_interaction().ShowMessageBox(owner, kRestartNotice, kRestartCaption,
                                     KivBoxIcon::Information, KivBoxButtons::Ok);
  }
}
