#pragma once
// The host side of ASIO: the one driver of the process, loaded by name from the driver list, and
// the calls made on it. Every call answers kAsioNotPresent while no driver is loaded. Exit ends
// the host's use of the driver and releases it; unloading releases a driver that was not exited.
// GUI thread only, except the calls the buffer switch makes on the driver's thread
// (GetSamplePosition, OutputReady), which run only between Start and Stop.

#include <string>

#include "hosts/standalone/ports/asio/asio_interface.h"

class AsioHost {
 public:
  // Unloads the current driver first; false when the driver cannot be made.
  static bool LoadDriver(const std::string& name);
  static void UnloadDriver();
  static bool IsLoaded();

  // The driver's init with the host's window; fills the driver's name, version and, when it
  // refuses, its error text.
  static AsioError Init(AsioDriverInfo* info);
  static AsioError Exit();
  static AsioError Start();
  static AsioError Stop();
  static AsioError GetChannels(int32_t* inputs, int32_t* outputs);
  static AsioError GetLatencies(int32_t* input_latency, int32_t* output_latency);
  static AsioError GetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                 int32_t* granularity);
  static AsioError GetSampleRate(AsioSampleRate* rate);
  static AsioError SetSampleRate(AsioSampleRate rate);
  static AsioError GetSamplePosition(AsioSamples* position, AsioSamples* time_stamp);
  static AsioError GetChannelInfo(AsioChannelInfo* info);
  static AsioError CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t buffer_size,
                                 AsioCallbacks* callbacks);
  static AsioError DisposeBuffers();
  static AsioError ControlPanel();
  static AsioError OutputReady();
};
