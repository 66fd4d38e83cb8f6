#pragma once
// Where ASIO drivers come from: the names of the installed drivers and a driver object made from
// a name. On Windows the drivers are listed under HKEY_LOCAL_MACHINE\SOFTWARE\ASIO, one key per
// driver holding its "CLSID" (and a "Description"), and a driver is made with CoCreateInstance of
// that class, asking for the class id itself as the interface. Tests install a list of their own.

#include <string>
#include <vector>

#include "hosts/standalone/ports/asio/asio_interface.h"

class AsioDriverList {
 public:
  // The longest driver name kept, with its terminating zero.
  static constexpr size_t kNameLength = 32;

  virtual ~AsioDriverList() = default;
  // Up to max_count names, each cut to kNameLength - 1 characters.
  virtual std::vector<std::string> GetNames(int max_count) = 0;
  // A new driver object holding one reference; null when it cannot be made.
  virtual IAsioDriver* Create(const std::string& name) = 0;
};

// The list in use: the system's (the registry's on Windows, none elsewhere) unless a test
// installed one.
AsioDriverList& asio_driver_list();
// Installs a list (null restores the system's); returns the previous one installed.
AsioDriverList* asio_set_driver_list(AsioDriverList* list);
