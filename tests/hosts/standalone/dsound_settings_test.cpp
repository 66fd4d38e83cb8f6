// The DirectSound output's settings, ring arithmetic, sample conversion, fill schedule and the
// latency dialog's model (the parts that need no device).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/standalone/ports/dsound/dsound_audio_port_properties.h"
#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"
#include "hosts/standalone/ports/dsound/dsound_block_ring.h"
#include "hosts/standalone/ports/dsound/dsound_latency_choice.h"
#include "kiv/services/kiv_names.h"
#include "tests/support/registry_cleanup.h"
#include "tests/support/scripted_interaction.h"

namespace {

class DSoundRegistry : public DSoundAudioPortRegistry {
 public:
  DSoundRegistry() : product_("LyrantTest" + kiv_make_uuid_prefix().substr(1, 8)) {
    Init("Lyrant", product_, "1.0", "", "", ".lxf", "lyrant-exchange-file");
  }
  // Runs while product_ still exists, since members are destroyed after this body.
  ~DSoundRegistry() override { remove_test_product_keys(product_); }

 private:
  std::string product_;
};

TEST(DSoundAudioPortRegistry, ValuesAreKeptInRangeAndTheSmallBufferFallsBack) {
  DSoundRegistry registry;
  {
    // Constructed before anything is stored, so these are the defaults.
    CDSoundAudioPortProperties missing;
    EXPECT_EQ(missing.GetSampleRate(), 44100);
    EXPECT_EQ(missing.GetBufferSize(), 1024);
    EXPECT_EQ(missing.GetFormat(), 8) << "16 bits";
  }
  struct Case {
    int rate, buffer, bits;
    int expected_rate, expected_buffer, expected_format;
  };
  // The format is a code, not a bit count: 8 stands for 16 bits, 16 for 24 and 32 for 32. A depth
  // of 20 falls back to 16 bits. Rates are held to 22050..96000, and a buffer above 2048 is cut to
  // 2048, while one below 32 gives 1024 instead of 32.
  const Case cases[] = {
      {8000, 5, 20, 22050, 1024, 8},       // 5 reads as 10, below 32 gives the default
      {200000, 5000, 24, 96000, 2048, 16},
      {48000, 31, 32, 48000, 1024, 32},
      {22050, 32, 16, 22050, 32, 8},
  };
  for (const Case& c : cases) {
    registry.SetInt(kKivHiveCurrentUser, "Sampling_Rate", c.rate);
    registry.SetInt(kKivHiveCurrentUser, "Buffer_Size", c.buffer);
    registry.SetInt(kKivHiveCurrentUser, "Audio_Format", c.bits);
    CDSoundAudioPortProperties properties;
    EXPECT_EQ(properties.GetSampleRate(), c.expected_rate) << c.rate;
    EXPECT_EQ(properties.GetBufferSize(), c.expected_buffer) << c.buffer;
    EXPECT_EQ(properties.GetFormat(), c.expected_format) << c.bits;
  }
  // The setters limit values before storing them, so the registry itself holds 22050, 2048 and 16
  // here.
  DSoundAudioPortRegistry::SetSampleRate(1000);
  DSoundAudioPortRegistry::SetBufferSize(4096);
  DSoundAudioPortRegistry::SetBits(20);
  int value = 0;
  registry.GetInt(kKivHiveCurrentUser, "Sampling_Rate", value);
  EXPECT_EQ(value, 22050);
  registry.GetInt(kKivHiveCurrentUser, "Buffer_Size", value);
  EXPECT_EQ(value, 2048);
  registry.GetInt(kKivHiveCurrentUser, "Audio_Format", value);
  EXPECT_EQ(value, 16);
}

TEST(DSoundRing, BlocksCoverTheWriteDistanceAndGiveTheLatency) {
  struct Case {
    int bits, frames, distance, advance;
    int block_bytes, blocks, lead, latency_44100;
  };
  // A block is frames times two channels times the sample width, so 1024 frames at 16 bits take
  // 4096 bytes. The lead is 0.85 of a block, cut to whole bytes (3481), plus twice the advance.
  // Latency adds distance and lead in frames: 750 + 870 = 1620, and 1620 / 44100 s is 36 ms, cut
  // down from 36.7.
  const Case cases[] = {
      {16, 1024, 3000, 0, 4096, 3, 3481, 36},  // 1 + (750 + 2048) / 1024 blocks, 1620 frames
      {16, 1024, 0, 0, 4096, 3, 3481, 19},     // an unmeasured device: the smallest ring
      {24, 512, 3000, 0, 3072, 3, 2611, 21},
      {32, 64, 1000, 0, 512, 4, 435, 4},
      // Wine's device on a null ALSA device: 441 frames ahead, moving 1764 frames at a time.
      {16, 1024, 1764, 7056, 4096, 7, 3481 + 2 * 7056, 109},
      {16, 256, 1764, 7056, 1024, 19, 870 + 2 * 7056, 94},
  };
  for (const Case& c : cases) {
    const DSoundRing ring = dsound_ring(c.bits, c.frames, c.distance, c.advance);
    EXPECT_EQ(ring.block_bytes, c.block_bytes) << c.frames;
    EXPECT_EQ(ring.block_count, c.blocks) << c.frames;
    EXPECT_EQ(ring.total_bytes, c.block_bytes * c.blocks);
    EXPECT_EQ(ring.lead_bytes, c.lead) << c.frames;
    // Rendering never reaches into what is being played.
    EXPECT_LE(c.distance + ring.lead_bytes + ring.block_bytes, ring.total_bytes);
    // The largest lead is what remains after the distance and one block: 12288 - 3000 - 4096 =
    // 5192 bytes in the first case.
    EXPECT_EQ(c.distance + ring.max_lead_bytes + ring.block_bytes, ring.total_bytes);
    EXPECT_EQ(dsound_latency(c.distance, c.advance, ring.bytes_per_frame, c.frames, 44100),
              c.latency_44100)
        << c.frames;
  }
}

// Every 44 positions double the size. Sizes between the powers of two need not survive a round
// trip: 1000 goes to position 175, which gives 1007. Sizes outside the range go to the end
// positions 0 and 220.
TEST(DSoundRing, TheDialogsBufferSizesRunFrom64To2048) {
  EXPECT_EQ(dsound_buffer_size_step(0), 64);
  EXPECT_EQ(dsound_buffer_size_step(44), 128);
  EXPECT_EQ(dsound_buffer_size_step(88), 256);
  EXPECT_EQ(dsound_buffer_size_step(132), 512);
  EXPECT_EQ(dsound_buffer_size_step(176), 1024);
  EXPECT_EQ(dsound_buffer_size_step(220), 2048);
  EXPECT_EQ(dsound_buffer_size_position(1000), 175);
  EXPECT_EQ(dsound_buffer_size_step(175), 1007);
  EXPECT_EQ(dsound_buffer_size_position(1024), 176);
  EXPECT_EQ(dsound_buffer_size_position(5000), 220);
  EXPECT_EQ(dsound_buffer_size_position(10), 0);
}

TEST(DSoundConversion, SamplesAreScaledTruncatedAndKeptAtFullScale) {
  struct Case {
    int bits;
    float sample;
    std::vector<uint8_t> bytes;  // the left channel's sample, least significant first
  };
  // Samples are multiplied by 2^(bits - 1), cut toward zero and limited to the integer range. At
  // 16 bits 0.99999 becomes 32767.67 and so 32767; rounding would reach 32768, which does not fit.
  const Case cases[] = {
      {16, 0.5f, {0x00, 0x40}},           // 16384
      {16, -0.25f, {0x00, 0xE0}},         // -8192
      {16, 1.0f, {0xFF, 0x7F}},           // 32767, not a wrap to -32768
      {16, -1.5f, {0x00, 0x80}},          // -32768
      {16, 0.99999f, {0xFF, 0x7F}},
      {24, 0.5f, {0x00, 0x00, 0x40}},
      {24, -1.0f, {0x00, 0x00, 0x80}},
      {24, 2.0f, {0xFF, 0xFF, 0x7F}},
      {32, -0.25f, {0x00, 0x00, 0x00, 0xE0}},
      {32, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    const float left[2] = {c.sample, 0.0f};
    const float right[2] = {0.0f, c.sample};
    // Two frames of two channels, prefilled with 0xAA so that a byte left unwritten cannot pass
    // for a zero sample.
    std::vector<uint8_t> out(c.bytes.size() * 4, 0xAA);
    ASSERT_TRUE(dsound_convert_block(c.bits, left, right, 2, out.data()));
    const size_t width = c.bytes.size();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + width), c.bytes)
        << c.bits << " bits, " << c.sample;
    // Frames interleave left and right: the right channel's copy is the fourth sample.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 3 * width, out.end()), c.bytes);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + width, out.begin() + 3 * width),
              std::vector<uint8_t>(2 * width, 0));
  }
  uint8_t untouched[4] = {1, 2, 3, 4};
  const float sample = 0.5f;
  EXPECT_FALSE(dsound_convert_block(8, &sample, &sample, 1, untouched));
  EXPECT_EQ(untouched[0], 1);
}

// The lead starts at 340 bytes, 0.85 of 400. With steps of 40 it reaches 340 + 2 * 40 = 420 bytes
// past the cursor, so block 2 at byte 800 is not due at 360 (780) but is at 400 (820).
TEST(DSoundFillSchedule, EachBlockIsFilledOnceAheadOfTheWriteCursor) {
  const DSoundRing ring = dsound_ring(16, 100, 0);  // 3 blocks of 400 bytes
  DSoundFillSchedule schedule;
  schedule.Start(ring);
  // The write cursor steps 40 bytes per tick through two turns of the ring.
  std::vector<int> filled;
  std::vector<uint32_t> cursors;
  for (uint32_t step = 0; step < 50; ++step) {
    const uint32_t cursor = (step * 40) % 1200;
    const int block = schedule.Due(cursor);
    // A negative result means nothing is due yet. Filled() is called only after a block was handed
    // out, and moves the schedule on to the next one.
    if (block < 0) continue;
    filled.push_back(block);
    cursors.push_back(cursor);
    schedule.Filled();
  }
  EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  // Due 0.85 block ahead and two steps of the cursor more: as the block before starts playing.
  EXPECT_EQ(cursors, (std::vector<uint32_t>{0, 40, 400, 800, 0, 400}));
  EXPECT_EQ(schedule.GetUnderrunCount(), 0);
}

TEST(DSoundFillSchedule, ALateTickCountsAnUnderrunAndCatchesUpWithoutWaitingATurn) {
  const DSoundRing ring = dsound_ring(16, 100, 0);
  DSoundFillSchedule schedule;
  schedule.Start(ring);
  ASSERT_EQ(schedule.Due(0), 0);
  schedule.Filled();
  ASSERT_EQ(schedule.Due(100), 1);
  schedule.Filled();
  // The next tick comes when the cursor is already inside block 2: late, filled at once.
  EXPECT_EQ(schedule.Due(850), 2);
  schedule.Filled();
  EXPECT_EQ(schedule.GetUnderrunCount(), 1);
  // A stall across the whole of block 0: picked up at the next block still ahead (the lead has
  // grown with the cursor's large steps, so block 2 is due at once).
  EXPECT_EQ(schedule.Due(420), 2);
  schedule.Filled();
  EXPECT_EQ(schedule.GetUnderrunCount(), 2);
  // The lead is limited to 1200 - 400 = 800 bytes. From 1630 that reaches 2430, past block 0 at
  // 2400; from 1640 it reaches 2440, short of block 1 at 2800, hence the -1 below.
  EXPECT_EQ(schedule.Due(430), 0) << "the grown lead reaches into the next turn";
  schedule.Filled();
  EXPECT_EQ(schedule.Due(440), -1);
}

// A port with DirectSound settings whose restarts are counted.
class SettingsPort : public CAudioPort {
 public:
  CAudioPortProperties* GetProperties() override { return &properties; }
  bool ApplyRestart() override {
    ++restarts;
    return true;
  }
  // Fixed device figures, 3000 bytes of distance at 4 bytes a frame, make the latency shown by the
  // dialog predictable.
  int ComputeLatency(int frames, int rate) const override {
    return dsound_latency(3000, 0, 4, frames, rate);
  }
  CDSoundAudioPortProperties properties;
  int restarts = 0;
};

TEST(DSoundLatencyChoice, BufferAndFormatRestartThePortAndANewRateWaitsForTheNextStart) {
  DSoundRegistry registry;
  ScriptedInteraction boxes;
  SettingsPort port;
  port.properties.SetBufferSize(1000);
  // Supported formats use the same codes as GetFormat, so 8 allows 16 bits only.
  port.properties.SetSupportedFormats(8);
  port.properties.SetMinSampleRate(22050);
  port.properties.SetMaxSampleRate(48000);
  DSoundLatencyChoice choice(port);
  ASSERT_TRUE(choice.IsValid());
  EXPECT_EQ(choice.GetPosition(), 175);
  // The dialog shows the size of the slider's position, not the port's own 1000.
  EXPECT_EQ(choice.GetShownBufferSize(), 1007);
  EXPECT_EQ(choice.GetShownLatency(), dsound_latency(3000, 0, 4, 1007, 44100));
  EXPECT_TRUE(choice.IsFormatEnabled(16));
  EXPECT_FALSE(choice.IsFormatEnabled(24));
  EXPECT_TRUE(choice.IsRateEnabled(48000));
  EXPECT_FALSE(choice.IsRateEnabled(96000));

  choice.MoveSlider(132);
  choice.Commit(nullptr);
  EXPECT_EQ(port.properties.GetBufferSize(), 512);
  EXPECT_EQ(port.restarts, 1);
  EXPECT_TRUE(boxes.boxes.empty()) << "the rate did not change";

  choice.ChooseRate(48000);
  choice.Commit(nullptr);
  // The rate change restarts the port too, but the new rate goes only to the registry, and the box
  // tells the user so.
  EXPECT_EQ(port.restarts, 2);
  EXPECT_EQ(port.properties.GetSampleRate(), 44100) << "the open port keeps its rate";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Morvane");
  EXPECT_EQ(boxes.boxes[0].text,
            "The application must be restarted in order\nfor the new sampling rate to take effect");
  EXPECT_EQ(boxes.boxes[0].icon, KivBoxIcon::Information);
  EXPECT_EQ(DSoundAudioPortRegistry::GetSampleRate(), 48000);
  EXPECT_EQ(DSoundAudioPortRegistry::GetBufferSize(), 512);

  // Buffer and format at once: one restart, with both in place.
  choice.MoveSlider(176);
  choice.ChooseFormat(24);
  choice.Commit(nullptr);
  EXPECT_EQ(port.restarts, 3);
  EXPECT_EQ(port.properties.GetBufferSize(), 1024);
  // The port holds the format code, the registry the bit depth: 16 and 24 both mean 24 bits.
  EXPECT_EQ(port.properties.GetFormat(), 16);
  EXPECT_EQ(DSoundAudioPortRegistry::GetBits(), 24);

  // The chosen 48000 still differs from the 44100 the port kept, so comparing against the port's
  // rate would restart it on every commit.
  choice.Commit(nullptr);
  EXPECT_EQ(port.restarts, 3) << "nothing changed";
}

TEST(DSoundLatencyChoice, AnotherPortsPropertiesShowNothing) {
  CAudioPort port;
  DSoundLatencyChoice choice(port);
  EXPECT_FALSE(choice.IsValid());
  // Has no expectation of its own: committing an invalid choice just has to return without harm.
  choice.Commit(nullptr);
}

}  // namespace
