/*
 * Supplies the system driver list for platforms without ASIO: it names no drivers and creates
 * none, so no ports are listed.
 */
#include "hosts/standalone/ports/asio/asio_driver_list.h"

namespace {

// No ASIO outside Windows.
class NoDrivers : public AsioDriverList {
 public:
  std::vector<std::string> GetNames(int) override { return {}; }
  IAsioDriver* Create(const std::string&) override { return nullptr; }
};

}  // namespace

AsioDriverList& asio_system_driver_list() {
  static NoDrivers list;
  return list;
}
