// Drives any one of the instrument's modules as a host, a preset and the panel can: it is made at
// one of the rates hosts run (or 0, 1, or a header's garbage), reads arbitrary state text, then
// takes a script of operations: messages of every kind with any id and any value (the raw bits
// of a float: NaN, infinities, huge and negative values), blocks of any length with MIDI events
// and a host transport that says anything, resets, rate changes, get_parameter calls and state
// round trips. Every sample written must be finite, and once a state read has settled what it
// derives, what the module writes must read back to the same text.
//
// Input: byte 0 the module, byte 1 the rate, byte 2 a number of the header (the keyboard's
// voices, the plus's inputs, the envelope's pass-through), then state text up to a zero byte,
// then the script (see Script below).

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modules/analog/filters/distortion.h"
#include "modules/analog/filters/eq_3band.h"
#include "modules/analog/output/level.h"
#include "modules/analog/effects/lyrant_body.h"
#include "modules/analog/graph/plus.h"
#include "modules/analog/effects/pm_effect_wrapper.h"
#include "modules/analog/filters/pm_multimode_filter.h"
#include "modules/analog/keyboard/pm_polyvkey.h"
#include "modules/analog/effects/pm_sync_chorus.h"
#include "modules/analog/filters/pm_sync_lfo.h"
#include "modules/analog/string/pm_vadsr.h"
#include "modules/analog/string/pm_voltage_vibrato.h"
#include "modules/analog/string/portamento.h"
#include "modules/analog/effects/reverberator.h"
#include "modules/analog/effects/soundboard.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/string/string_machine.h"
#include "modules/analog/effects/sync_ping_pong_delay.h"
#include "modules/analog/keyboard/transport.h"
#include "modules/analog/keyboard/voice_activity.h"
#include "modules/analog/output/volume.h"
#include "tests/modules/analog/effects/effect_chain_rig.h"
#include "tests/modules/analog/keyboard/instrument_test_synth.h"
#include "tests/support/wired_rig.h"

namespace {

constexpr int kBlock = WiredRig::kBlock;
// The rates a host sets; the header's rate may also be garbage (the creator refuses it or
// the module must run with it).
constexpr int kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000,
                          1, 0};
constexpr int kRateCount = sizeof kRates / sizeof kRates[0];
const char* const kGarbageRates[] = {"-44100", "2147483647", "1e-30", "3e38", "0.001", "nan",
                                     "inf", "44100x"};
constexpr int kGarbageRateCount = sizeof kGarbageRates / sizeof kGarbageRates[0];

std::string HeaderRate(uint8_t pick) {
  if (pick < kRateCount) return std::to_string(kRates[pick]);
  return kGarbageRates[(pick - kRateCount) % kGarbageRateCount];
}

// The types, in the order byte 0 picks them.
enum Kind {
  kKeyboard, kTransport, kString, kEnvelope, kPortamento, kVibrato, kPlus, kEq, kFilter, kLfo,
  kDistortion, kVolume, kLevel, kOutput, kReverb, kSoundboard, kBody, kDelay, kChorus,
  kWrapper, kKindCount
};

struct Reader {
  const uint8_t* data;
  size_t size;
  bool empty() const { return size == 0; }
  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(byte()) << (8 * i);
    return w;
  }
};

// The creator of each type that stands alone, with its header after the rate; "#" stands for
// the header's number, extra % modulus + base.
struct TypeEntry {
  t_module* (*create)(const char* header);
  const char* header;
  int modulus;
  int base;
};
const TypeEntry kTypes[kKindCount] = {
    {pm_polyvkey_create, " 1024 0.16666667 0 # Keyboard", 32, 1},
    {transport_create, " 1024 Clock", 1, 0},
    {string_machine_create, " 1024 String", 1, 0},
    {pm_vadsr_create, " 1024 0.01 0.2 0.5 0.3 # Env", 2, 0},
    {portamento_create, " 1024 0.05 Portamento", 1, 0},
    {pm_voltage_vibrato_create, " 1024 0 Vibrato", 1, 0},
    {plus_create, " 1024 # Plus", 8, 1},
    {eq_3band_create, " 1024 Eq", 1, 0},
    {pm_multimode_filter_create, " 1024 Filter", 1, 0},
    {pm_sync_lfo_create, " 1024 Lfo", 1, 0},
    {distortion_create, " 1024 Distortion", 1, 0},
    {volume_create, " 1024 0.5 Volume", 1, 0},
    {level_create, " 1024 Left_Level", 1, 0},
    {stereo_audio_out_create, " 1024 Stereo_Out", 1, 0},
    {reverberator_create, " 1024 Reverb", 1, 0},
    {soundboard_create, " 1024 Soundboard", 1, 0},
    {nullptr, "", 1, 0},  // the body, with its soundboard
    {sync_ping_pong_delay_create, " 1024 Delay", 1, 0},
    {pm_sync_chorus_create, " 1024 Chorus", 1, 0},
    {nullptr, "", 1, 0},  // the effects wrapper, with its effects
};

t_module* Create(Kind kind, const std::string& rate, uint8_t extra) {
  const TypeEntry& type = kTypes[kind];
  std::string header = rate + type.header;
  const size_t number = header.find('#');
  if (number != std::string::npos) {
    header.replace(number, 1, std::to_string(extra % type.modulus + type.base));
  }
  return type.create ? type.create(header.c_str()) : nullptr;
}

// The module under test with everything around it that the instrument gives it.
class Bench {
 public:
  Bench(Kind kind, const std::string& rate, uint8_t extra) : kind_(kind) {
    if (kind == kBody) {
      MakeBody(rate);
      return;
    }
    if (kind == kWrapper) {
      MakeWrapper(rate);
      return;
    }
    main_ = rig_.Add<t_module>(Create(kind, rate, extra));
    if (!main_) return;
    modules_ = {main_};
    rig_.Feed(main_, 1, main_->input_count);
    if (main_->output_count > 0) rig_.Collect(main_, 1, main_->output_count);
    built_ = rig_.Build();
    Attach();
  }

  ~Bench() {
    if (context_) midi_context_destroy(context_);
  }

  bool built() const { return built_; }
  // The modules the script addresses: the one under test first, then its inner modules.
  const std::vector<t_module*>& modules() const { return modules_; }
  t_module* main() const { return main_; }
  TestSyncPort& sync() { return sync_; }

  void AddMidi(uint8_t status, uint8_t data1, uint8_t data2, int offset) {
    if (!context_) return;
    const t_midi_event event{offset, static_cast<uint8_t>(0x80 | status), data1, data2};
    midi_context_add_event(context_, event);
  }

  // One host block of `frames`, in sub-blocks of at most 1024, with input pattern `pattern`.
  // False when a sample written is not finite.
  bool Block(int frames, uint8_t pattern) {
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* host[2] = {left.data(), right.data()};
    if (kind_ == kOutput) {
      const t_control_args args = control_args_object(host);
      main_->slots.control(main_, control_audio_output, &args);
    }
    if (context_ && midi_port_) {
      const t_control_args args = control_args_object(context_, 0);
      main_->slots.control(main_, control_midi_input, &args);
    }
    bool finite = true;
    for (int start = 0; start < frames; start += kBlock) {
      const int count = std::min(kBlock, frames - start);
      Fill(count, pattern, start);
      main_->slots.process(main_, count);
      for (t_module* m : modules_) finite = finite && OutputsFinite(m, count);
    }
    if (context_) midi_context_clear(context_);
    sync_.Advance(frames, 48000);
    for (size_t i = 0; i < left.size(); ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) finite = false;
    }
    return finite;
  }

 private:
  void MakeBody(const std::string& rate) {
    main_ = rig_.Add<t_module>(lyrant_body_create((rate + " 1024 Body").c_str()));
    t_module* board = rig_.Add<t_module>(soundboard_create((rate + " 1024 Soundboard").c_str()));
    if (!main_ || !board) return;
    modules_ = {main_, board};
    rig_.Feed(main_, 1, 2);
    rig_.Connect(main_, 3, board, 1);
    rig_.Connect(board, 1, main_, 3);
    rig_.Connect(board, 2, main_, 4);
    rig_.Collect(main_, 1, 2);
    built_ = rig_.Build();
    const t_control_link link{board, nullptr, 4};
    const t_control_args args = control_args_links(&link, 1);
    built_ = built_ && main_->slots.control(main_, control_link_modules, &args) == 1;
  }

  void MakeWrapper(const std::string& rate) {
    chain_ = std::make_unique<EffectChainRig>(rate, true);
    if (!chain_->built) return;
    main_ = chain_->wrapper;
    modules_ = {main_, chain_->chorus, chain_->delay, chain_->reverb};
    rig_in_use_ = &chain_->rig;
    built_ = true;
  }

  // MIDI, the voice table and the host transport, for the modules that take them.
  void Attach() {
    if (!built_) return;
    const int channel = main_->slots.query(main_, control_midi_input);
    if (channel > 0) {
      context_ = midi_context_create();
      midi_port_ = context_ && midi_context_acquire_channel(context_, channel - 1);
    }
    if (kind_ == kKeyboard) {
      records_.resize(32);
      for (t_voice_activity& record : records_) {
        lyrant_voice_activity_init(&record);
        record.shared = &table_;
      }
      table_ = t_voice_activity_table{records_.data(), 0, 32};
      const t_control_args args = control_args_object(&table_);
      main_->slots.control(main_, control_voice_table, &args);
    }
    if (main_->slots.query(main_, control_sync_input)) {
      const t_control_args args = control_args_object(&sync_);
      main_->slots.control(main_, control_sync_input, &args);
    }
  }

  // Inputs: audio at full scale, gates and clocks, pitches across the keyboard; or extremes.
  void Fill(int count, uint8_t pattern, int start) {
    for (int k = 0; k < rig_in_use_->FedCount(); ++k) {
      float* fed = rig_in_use_->Fed(k);
      for (int i = 0; i < count; ++i) {
        const int n = start + i;
        float x = 0;
        switch ((pattern + k) % 6) {
          case 0: x = 0; break;
          case 1: x = std::sin(0.05f * static_cast<float>(n) * (1 + k)); break;
          case 2: x = (n / (7 + pattern)) % 2 ? 1.0f : 0.0f; break;  // gates and clocks
          case 3: x = (n / 37) % 2 ? 4.0f : -4.0f; break;              // pitches far out
          case 4: x = static_cast<float>(pattern) / 64 - 2; break;
          default: x = (n / 11) % 2 ? 16.0f : -16.0f; break;
        }
        fed[i] = x;
      }
    }
  }

  static bool OutputsFinite(t_module* m, int count) {
    for (int o = 1; o <= m->output_count; ++o) {
      const float* out = WiredRig::Output(m, o);
      for (int i = 0; i < count; ++i) {
        if (!std::isfinite(out[i])) return false;
      }
    }
    return true;
  }

  Kind kind_;
  WiredRig rig_;
  std::unique_ptr<EffectChainRig> chain_;  // the effects wrapper's own rig
  WiredRig* rig_in_use_ = &rig_;
  t_module* main_ = nullptr;
  std::vector<t_module*> modules_;
  bool built_ = false;
  MidiContext* context_ = nullptr;
  bool midi_port_ = false;
  std::vector<t_voice_activity> records_;
  t_voice_activity_table table_{};
  TestSyncPort sync_;
};

std::string Write(t_module* m) {
  std::ostringstream stream;
  m->slots.write_state(m, stream, "  ");
  return stream.str();
}

void Read(t_module* m, const std::string& lines) {
  std::istringstream stream(lines + "\n}\n");
  m->slots.read_state(m, stream);
}

// Message ids: the first 1024 and the few above (1024, 65535), or any 16-bit id with sign.
int MessageId(uint8_t low, uint8_t high) {
  if (high == 0x7F) return 1024;
  if (high == 0x7E) return 65535;
  if (high & 0x80) return static_cast<int16_t>(low | (high << 8));
  return low | ((high & 3) << 8);
}

// A message as the synth delivers one; a text that passes to the module and that it did not
// keep is freed after delivery, as the synth does.
void Deliver(t_module* m, Reader& in) {
  const uint8_t kind_byte = in.byte();
  const uint8_t low = in.byte();
  const uint8_t high = in.byte();
  const uint32_t bits = in.word();
  static constexpr int kKinds[] = {message_int, message_float, message_heap_text,
                                   message_string_object, message_deferred_call, message_empty};
  t_message message = message_make(kKinds[kind_byte % 6], MessageId(low, high), m->id, 0);
  std::string object;
  switch (message.kind) {
    case message_int: message.value = static_cast<int32_t>(bits); break;
    case message_float: message.value = static_cast<intptr_t>(bits); break;
    case message_heap_text: {
      const std::string text = std::to_string(static_cast<int32_t>(bits));
      char* copy = static_cast<char*>(std::malloc(text.size() + 1));
      if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
      message.value = reinterpret_cast<intptr_t>(copy);
      break;
    }
    case message_string_object:
      object = std::to_string(bits);
      message.value = reinterpret_cast<intptr_t>(&object);
      message.extra = 0;  // the sender keeps its object
      break;
    default: message.value = static_cast<intptr_t>(bits); break;
  }
  module_send_message(m, &message);
  message_free_text(&message);
}

// Write, read, write: the second text must equal the first once a read has settled the state.
// A failure shows both texts.
bool RoundTrip(t_module* m) {
  Read(m, Write(m));
  const std::string settled = Write(m);
  Read(m, settled);
  const std::string again = Write(m);
  if (again == settled) return true;
  std::fprintf(stderr, "%s does not read back:\n%s---\n%s", m->type_name, settled.c_str(),
               again.c_str());
  return false;
}

// The script: each operation is a byte, then its operands.
//   0 message (kind, id low, id high, 4 value bytes) to the module chosen by the next byte
//   1 a block (length byte, pattern byte)
//   2 a MIDI event for the next block (status, data 1, data 2, offset byte)
//   3 reset
//   4 a new sample rate (table index)
//   5 state round trip of a chosen module
//   6 get_parameter (id low, id high) of a chosen module
//   7 the host transport (running byte, tempo float bits, available byte)
bool Script(Bench& bench, Reader& in) {
  const std::vector<t_module*>& modules = bench.modules();
  int steps = 0;
  while (!in.empty() && ++steps < 64) {
    const uint8_t op = in.byte();
    switch (op % 8) {
      case 0: {
        t_module* m = modules[in.byte() % modules.size()];
        Deliver(m, in);
        break;
      }
      case 1: {
        const uint8_t length = in.byte();
        const int frames = length == 255 ? 2500 : 1 + length * 4;
        if (!bench.Block(frames, in.byte())) {
          std::fprintf(stderr, "%s wrote a sample that is not finite\n", bench.main()->type_name);
          return false;
        }
        break;
      }
      case 2: {
        const uint8_t status = in.byte(), data1 = in.byte(), data2 = in.byte();
        bench.AddMidi(status & 0x7F, data1 & 0x7F, data2 & 0x7F, in.byte() * 4);
        break;
      }
      case 3:
        for (t_module* m : modules) m->slots.reset(m);
        break;
      case 4: {
        const int rate = kRates[in.byte() % kRateCount];
        for (t_module* m : modules) m->slots.set_sample_rate(m, rate);
        break;
      }
      case 5:
        if (!RoundTrip(modules[in.byte() % modules.size()])) return false;
        break;
      case 6: {
        t_module* m = modules[in.byte() % modules.size()];
        const uint8_t low = in.byte(), high = in.byte();
        t_message message{};
        m->slots.get_parameter(m, MessageId(low, high), &message);
        break;
      }
      default: {
        const bool running = in.byte() % 2;
        const uint32_t bits = in.word();
        float tempo;
        std::memcpy(&tempo, &bits, sizeof tempo);
        bench.sync().Set(running, tempo);
        bench.sync().available = in.byte() % 2;
        break;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  KivFpuGuard guard;
  Bench bench(static_cast<Kind>(data[0] % kKindCount),
              HeaderRate(static_cast<uint8_t>(data[1] % (kRateCount + kGarbageRateCount))),
              data[2]);
  if (!bench.built()) return 0;  // some types refuse a rate of 0
  const auto* begin = reinterpret_cast<const char*>(data + 3);
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, size - 3));
  Read(bench.main(), std::string(begin, end ? end : begin + size - 3));
  Reader script{reinterpret_cast<const uint8_t*>(end ? end + 1 : begin + size - 3),
                end ? size - 3 - static_cast<size_t>(end + 1 - begin) : 0};
  if (!Script(bench, script)) std::abort();
  for (t_module* m : bench.modules()) {
    if (!RoundTrip(m)) std::abort();
  }
  return 0;
}
