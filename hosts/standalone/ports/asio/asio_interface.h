#pragma once
// Our own declaration of the ASIO driver interface, from the public facts of its binary form: a
// COM-style object whose class id doubles as its interface id, the driver's methods in vtable
// order after IUnknown's three, the records the host and the driver exchange, and the plain
// callbacks the driver calls on its own thread. The driver's "long" is 32 bits on Windows, so the
// records use int32_t to keep that layout in every build. x86-64 has one calling convention, so
// the methods are plain virtual functions.

#include <cstdint>

using AsioBool = int32_t;
using AsioError = int32_t;
using AsioSampleRate = double;

enum : AsioError {
  kAsioOk = 0,
  kAsioSuccess = 0x3f4847a0,  // what a driver answers to a `future` selector it handles
  kAsioNotPresent = -1000,
  kAsioHardwareMalfunction = -999,
  kAsioInvalidParameter = -998,
  kAsioInvalidMode = -997,
  kAsioNotAdvancing = -996,
  kAsioNoClock = -995,
  kAsioNoMemory = -994,
};

// Sample types: big-endian (MSB) ones, then their little-endian (LSB) partners 16 higher.
enum AsioSampleType : int32_t {
  kAsioInt16Msb = 0,
  kAsioInt24Msb = 1,
  kAsioInt32Msb = 2,
  kAsioFloat32Msb = 3,
  kAsioFloat64Msb = 4,
  kAsioInt32Msb16 = 8,
  kAsioInt32Msb18 = 9,
  kAsioInt32Msb20 = 10,
  kAsioInt32Msb24 = 11,
  kAsioInt16Lsb = 16,
  kAsioInt24Lsb = 17,
  kAsioInt32Lsb = 18,
  kAsioFloat32Lsb = 19,
  kAsioFloat64Lsb = 20,
  kAsioInt32Lsb16 = 24,
  kAsioInt32Lsb18 = 25,
  kAsioInt32Lsb20 = 26,
  kAsioInt32Lsb24 = 27,
};

// The selectors of the driver's messages to the host.
enum AsioMessageSelector : int32_t {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
  kAsioSupportsTimeCode = 8,
  kAsioMmcCommand = 9,
};

// A 64-bit count as two 32-bit halves.
struct AsioSamples {
  uint32_t hi;
  uint32_t lo;
};

struct AsioDriverInfo {
  int32_t asio_version;  // filled by the host
  int32_t driver_version;
  char name[32];
  char error_message[124];
  void* system_handle;  // the host's window
};

struct AsioClockSource {
  int32_t index;
  int32_t associated_channel;
  int32_t associated_group;
  AsioBool is_current_source;
  char name[32];
};

struct AsioChannelInfo {
  int32_t channel;  // filled by the host, with is_input
  AsioBool is_input;
  AsioBool is_active;
  int32_t channel_group;
  int32_t type;  // an AsioSampleType
  char name[32];
};

struct AsioBufferInfo {
  AsioBool is_input;  // filled by the host, with channel_number
  int32_t channel_number;
  void* buffers[2];  // the two halves, filled by the driver
};

enum AsioTimeInfoFlags : uint32_t {
  kAsioSystemTimeValid = 1,
  kAsioSamplePositionValid = 2,
  kAsioSampleRateValid = 4,
  kAsioSpeedValid = 8,
  kAsioSampleRateChanged = 16,
  kAsioClockSourceChanged = 32,
};

struct AsioTimeInfo {
  double speed;
  AsioSamples system_time;
  AsioSamples sample_position;
  AsioSampleRate sample_rate;
  uint32_t flags;
  char reserved[12];
};

struct AsioTimeCode {
  double speed;
  AsioSamples time_code_samples;
  uint32_t flags;
  char future[64];
};

struct AsioTime {
  int32_t reserved[4];
  AsioTimeInfo time_info;
  AsioTimeCode time_code;
};

struct AsioCallbacks {
  void (*buffer_switch)(int32_t double_buffer_index, AsioBool direct_process);
  void (*sample_rate_did_change)(AsioSampleRate rate);
  int32_t (*asio_message)(int32_t selector, int32_t value, void* message, double* option);
  AsioTime* (*buffer_switch_time_info)(AsioTime* time, int32_t double_buffer_index,
                                       AsioBool direct_process);
};

// The driver object. Its first three methods are IUnknown's (the id arguments are GUIDs).
class IAsioDriver {
 public:
  virtual int32_t QueryInterface(const void* interface_id, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  virtual AsioBool init(void* system_handle) = 0;
  virtual void getDriverName(char* name) = 0;  // up to 32 characters with the zero
  virtual int32_t getDriverVersion() = 0;
  virtual void getErrorMessage(char* text) = 0;  // up to 124 characters with the zero
  virtual AsioError start() = 0;
  virtual AsioError stop() = 0;
  virtual AsioError getChannels(int32_t* inputs, int32_t* outputs) = 0;
  virtual AsioError getLatencies(int32_t* input_latency, int32_t* output_latency) = 0;
  virtual AsioError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                  int32_t* granularity) = 0;
  virtual AsioError canSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getSampleRate(AsioSampleRate* rate) = 0;
  virtual AsioError setSampleRate(AsioSampleRate rate) = 0;
  virtual AsioError getClockSources(AsioClockSource* clocks, int32_t* count) = 0;
  virtual AsioError setClockSource(int32_t reference) = 0;
  virtual AsioError getSamplePosition(AsioSamples* position, AsioSamples* time_stamp) = 0;
  virtual AsioError getChannelInfo(AsioChannelInfo* info) = 0;
  virtual AsioError createBuffers(AsioBufferInfo* infos, int32_t count, int32_t buffer_size,
                                  AsioCallbacks* callbacks) = 0;
  virtual AsioError disposeBuffers() = 0;
  virtual AsioError controlPanel() = 0;
  virtual AsioError future(int32_t selector, void* option) = 0;
  virtual AsioError outputReady() = 0;

 protected:
  ~IAsioDriver() = default;
};
