#pragma once
// What the DirectSound latency dialog shows and does, apart from its window: the buffer size
// chosen on a slider of 221 steps with the latency it gives, the sample rate and the sample
// format. Applying sets a new buffer size or format on the open port and restarts it; every
// choice is stored in the registry, and a new rate takes effect only at the next program start
// (the person is told so).

#include "kiv/core/kiv_interaction.h"

class CAudioPort;
class CDSoundAudioPortProperties;

class DSoundLatencyChoice {
 public:
  // The rates the dialog offers.
  static constexpr int kRates[4] = {22050, 44100, 48000, 96000};
  static constexpr int kBits[3] = {16, 24, 32};

  // Starts from the port's current settings.
  explicit DSoundLatencyChoice(CAudioPort& port);

  // False when the port's properties are not DirectSound ones: nothing is to be shown.
  bool IsValid() const { return properties_ != nullptr; }

  int GetPosition() const { return position_; }
  int GetRate() const { return rate_; }
  int GetBits() const { return bits_; }
  // The buffer size of the slider's position, and the latency it gives at the chosen rate.
  int GetShownBufferSize() const;
  int GetShownLatency() const;
  bool IsFormatEnabled(int bits) const;
  bool IsRateEnabled(int hz) const;

  void MoveSlider(int position);
  void ChooseRate(int hz) { rate_ = hz; }
  void ChooseFormat(int bits) { bits_ = bits; }

  // OK or Apply: applies the choice to the port, stores it, and when the stored rate differs
  // from the port's, tells the person that it takes a restart of the program.
  void Commit(KivWindowHandle owner);

  static constexpr char kRestartCaption[] = "Morvane";
  static constexpr char kRestartNotice[] =
      "The application must be restarted in order\nfor the new sampling rate to take effect";

 private:
  void Apply();

  CAudioPort& port_;
  CDSoundAudioPortProperties* properties_;
  int position_;
  int rate_;
  int bits_;
  // What the port took last.
  int applied_buffer_size_;
  int applied_rate_;
  int applied_bits_;
};
