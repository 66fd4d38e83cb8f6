#pragma once
// An ASIO driver for tests: it plays the driver's side of the interface for the output port,
// with settings the test chooses (outputs, sample type, buffer sizes, rate) and a step at which
// it fails. Its own thread makes the buffer switches and sends the messages on command, records
// what the host wrote into each output channel, and counts the objects and calls it saw.
//
// The Windows build wraps it in a COM server (test_asio_driver_dll.cpp) that registers itself
// as an installed driver, so the port loads it exactly as it loads any driver; the native build
// hands it to the port through a driver list of the test's own. Tests reach it through
// TestAsioControl, plain virtual calls that cross the module boundary safely.

#include <cstdint>

#include "hosts/standalone/ports/asio/asio_interface.h"

// Where the driver fails.
enum TestAsioFailure : int32_t {
  kTestAsioFailNothing = 0,
  kTestAsioFailCreate,        // the object cannot be made
  kTestAsioFailInit,
  kTestAsioFailChannels,
  kTestAsioFailBufferSize,
  kTestAsioFailChannelInfo,
  kTestAsioFailCreateBuffers,
  kTestAsioFailStart,
};

struct TestAsioSettings {
  char name[32] = "Lyrant Test ASIO";
  int32_t outputs = 2;
  int32_t sample_type = kAsioFloat32Lsb;
  int32_t min_size = 64;
  int32_t max_size = 8192;
  int32_t preferred_size = 512;
  int32_t granularity = -1;
  double sample_rate = 44100.0;
  int32_t fail_at = kTestAsioFailNothing;
  bool sample_rate_fails = false;
  bool output_ready = true;
  // Switches through the time-information callback when the host says it takes it.
  bool time_info = true;
};

enum TestAsioCount : int32_t {
  kTestAsioLiveObjects,
  kTestAsioInits,
  kTestAsioStarted,      // 1 between start and stop
  kTestAsioBuffersOut,   // 1 between createBuffers and disposeBuffers
  kTestAsioOutputReady,  // outputReady calls
  kTestAsioSwitches,     // buffer switches made
  kTestAsioLastBufferCount,  // channels the host asked buffers for last
  kTestAsioLastBufferSize,   // frames it asked for
};

class TestAsioControl {
 public:
  // Settings for the driver objects made afterwards; the counts start again.
  virtual void Configure(const TestAsioSettings& settings) = 0;
  // Buffer switches on the driver's thread (alternating halves); false when the driver is not
  // started. Returns once they are done.
  virtual bool RunSwitches(int count) = 0;
  // A message to the host on the driver's thread (a thread of its own when the driver is not
  // started, as a late driver might); the host's answer, or -1 without callbacks.
  virtual int32_t SendMessage(int32_t selector, int32_t value) = 0;
  virtual void SendRateChange(double rate) = 0;
  // A buffer switch from a thread of its own, with the callbacks of the last buffers made, as a
  // driver that keeps calling after it was stopped would.
  virtual void SendLateSwitch() = 0;
  // The bytes of the output channel's half of the last switch; how many were copied.
  virtual int CopyOutput(int channel, uint8_t* bytes, int capacity) = 0;
  virtual int GetCount(TestAsioCount which) = 0;

 protected:
  ~TestAsioControl() = default;
};

// The control of the driver in this module.
TestAsioControl* test_asio_control();
// A new driver object with the current settings (one reference); null when set to fail there.
IAsioDriver* test_asio_create_driver();
