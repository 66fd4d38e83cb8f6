/*
 * Keeps the process's one driver object in an atomic pointer and forwards the host's calls to it.
 * LoadDriver stores the pointer, Init opens the driver behind it, and Exit or UnloadDriver takes
 * it out and releases it. The forwarding calls hand back the driver's own answer unchanged, so
 * kAsioNotPresent can come from the driver as well as from an empty pointer.
 */
#include "hosts/standalone/ports/asio/asio_host.h"

#include <atomic>
#include <cstring>

#include "hosts/standalone/ports/asio/asio_driver_list.h"

namespace {

// Read on the driver's thread by the calls the buffer switch makes.
std::atomic<IAsioDriver*> g_driver{nullptr};

IAsioDriver* Driver() { return g_driver.load(); }

// The exchange empties the pointer before the driver is released, so later calls find no driver,
// and a second Release, such as UnloadDriver after Exit, does nothing.
void Release() {
  if (IAsioDriver* driver = g_driver.exchange(nullptr)) driver->Release();
}

}  // namespace

bool AsioHost::LoadDriver(const std::string& name) {
  UnloadDriver();
  IAsioDriver* driver = asio_driver_list().Create(name);
  // The old driver is already gone here, so a failed Create leaves null stored and nothing loaded.
  g_driver.store(driver);
  return driver != nullptr;
}

void AsioHost::UnloadDriver() { Release(); }

bool AsioHost::IsLoaded() { return Driver() != nullptr; }

AsioError AsioHost::Init(AsioDriverInfo* info) {
  IAsioDriver* driver = Driver();
  if (!driver || !info) return kAsioNotPresent;
  // Cleared up front so that a refused init leaves an empty name and version 0, not the caller's
  // old values.
  info->driver_version = 0;
  std::memset(info->name, 0, sizeof(info->name));
  std::memset(info->error_message, 0, sizeof(info->error_message));
  // A refusal leaves the driver loaded: IsLoaded stays true until Exit or UnloadDriver releases
  // it.
  if (!driver->init(info->system_handle)) {
    driver->getErrorMessage(info->error_message);
    // The last byte, index 123 of 124, is forced to zero so the text ends even when the driver
    // fills the whole array.
    info->error_message[sizeof(info->error_message) - 1] = '\0';
    return kAsioNotPresent;
  }
  driver->getDriverName(info->name);
  info->name[sizeof(info->name) - 1] = '\0';
  info->driver_version = driver->getDriverVersion();
  return kAsioOk;
}

AsioError AsioHost::Exit() {
  if (!Driver()) return kAsioNotPresent;
  Release();
  return kAsioOk;
}

AsioError AsioHost::Start() { return Driver() ? Driver()->start() : kAsioNotPresent; }
AsioError AsioHost::Stop() { return Driver() ? Driver()->stop() : kAsioNotPresent; }

AsioError AsioHost::GetChannels(int32_t* inputs, int32_t* outputs) {
  return Driver() ? Driver()->getChannels(inputs, outputs) : kAsioNotPresent;
}

AsioError AsioHost::GetLatencies(int32_t* input_latency, int32_t* output_latency) {
  return Driver() ? Driver()->getLatencies(input_latency, output_latency) : kAsioNotPresent;
}

AsioError AsioHost::GetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                  int32_t* granularity) {
  return Driver() ? Driver()->getBufferSize(minimum, maximum, preferred, granularity)
                  : kAsioNotPresent;
}

AsioError AsioHost::GetSampleRate(AsioSampleRate* rate) {
  return Driver() ? Driver()->getSampleRate(rate) : kAsioNotPresent;
}

AsioError AsioHost::SetSampleRate(AsioSampleRate rate) {
  return Driver() ? Driver()->setSampleRate(rate) : kAsioNotPresent;
}

AsioError AsioHost::GetSamplePosition(AsioSamples* position, AsioSamples* time_stamp) {
  return Driver() ? Driver()->getSamplePosition(position, time_stamp) : kAsioNotPresent;
}

AsioError AsioHost::GetChannelInfo(AsioChannelInfo* info) {
  return Driver() ? Driver()->getChannelInfo(info) : kAsioNotPresent;
}

AsioError AsioHost::CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t buffer_size,
                                  AsioCallbacks* callbacks) {
  return Driver() ? Driver()->createBuffers(infos, count, buffer_size, callbacks)
                  : kAsioNotPresent;
}

AsioError AsioHost::DisposeBuffers() {
  return Driver() ? Driver()->disposeBuffers() : kAsioNotPresent;
}

AsioError AsioHost::ControlPanel() { return Driver() ? Driver()->controlPanel() : kAsioNotPresent; }

AsioError AsioHost::OutputReady() { return Driver() ? Driver()->outputReady() : kAsioNotPresent; }
