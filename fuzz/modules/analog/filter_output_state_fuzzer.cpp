// Reads arbitrary text as the state of one of the filter and output modules (the first byte
// picks which), hands it the messages that follow the text (after a zero byte, 7 bytes each:
// id, kind, value; the value a control position 0..127, whole or fractional, as the panel, the
// host and the MIDI links send), then renders under the engine's floating-point mode and checks
// that every sample written is finite and that the state it writes reads back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "modules/analog/filters/distortion.h"
#include "modules/analog/filters/eq_3band.h"
#include "modules/analog/output/level.h"
#include "modules/analog/filters/pm_multimode_filter.h"
#include "modules/analog/filters/pm_sync_lfo.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/output/volume.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/support/module_runner.h"

namespace {

constexpr int kFrames = 600;

t_module* Create(uint8_t which) {
  switch (which % 7) {
    case 0: return eq_3band_create("44100 1024 Eq");
    case 1: return pm_multimode_filter_create("44100 1024 Filter");
    case 2: return pm_sync_lfo_create("44100 1024 Filter_Lfo");
    case 3: return distortion_create("44100 1024 Distortion");
    case 4: return volume_create("44100 1024 0.5 Volume");
    case 5: return level_create("44100 1024 Left_Level");
    default: return stereo_audio_out_create("44100 1024 Stereo_Out");
  }
}


void Deliver(t_module* module, const uint8_t* data, size_t size) {
  for (; size >= 7; data += 7, size -= 7) {
    const int id = data[0] | (data[1] << 8);
    uint32_t bits;
    std::memcpy(&bits, data + 3, sizeof bits);
    t_message message = message_make(message_int, id == 0xFFFF ? 65535 : id % 32, 0, bits % 128);
    if (data[2] % 2) {
      message.kind = message_float;
      message_set_float(&message, static_cast<float>(bits % 127001) / 1000);
    }
    module_send_message(module, &message);
  }
}

// Every input gets a signal that reaches its extremes: audio, clocks, gates, modulation.
void Render(ModuleRunner& runner) {
  std::vector<std::vector<float>> inputs(static_cast<size_t>(runner.module()->input_count));
  for (size_t k = 0; k < inputs.size(); ++k) {
    inputs[k].resize(kFrames);
    for (int i = 0; i < kFrames; ++i)
      inputs[k][static_cast<size_t>(i)] = k == 0 ? 3 * std::sin(0.3f * i) : ((i / 37) % 2 ? 9.0f : -9.0f);
  }
  float left[kFrames], right[kFrames];
  float* host[2] = {left, right};
  const t_control_args args = control_args_object(host);
  runner.module()->slots.control(runner.module(), control_audio_output, &args);
  for (const std::vector<float>& output : runner.render(inputs, kFrames, 256)) {
    for (float sample : output)
      if (!std::isfinite(sample)) std::abort();
  }
  if (runner.module()->input_count == 2 && runner.module()->output_count == 0) {
    for (int i = 0; i < kFrames; ++i)
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
  }
}

// Writes the module's state, reads it back and returns what was written.
std::string WriteThenRead(t_module* module) {
  std::ostringstream written;
  module->slots.write_state(module, written, "");
  ReadState(module, written.str());
  return written.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KivFpuGuard guard;
  ModuleRunner runner(Create(data[0]));
  if (!runner.module()) std::abort();
  const auto* begin = reinterpret_cast<const char*>(data + 1);
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, size - 1));
  const std::string text(begin, end ? end : begin + size - 1);
  ReadState(runner.module(), text);
  if (end) {
    const auto* messages = reinterpret_cast<const uint8_t*>(end + 1);
    Deliver(runner.module(), messages, size - 1 - static_cast<size_t>(end + 1 - begin));
  }
  Render(runner);

  // A state read settles what it derives (the LFO's clock source follows its steps): from then
  // on what the module writes reads back to the same text.
  WriteThenRead(runner.module());
  const std::string settled = WriteThenRead(runner.module());
  if (WriteThenRead(runner.module()) != settled) std::abort();
  return 0;
}
