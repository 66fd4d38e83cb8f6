/*
 * Chooses where ASIO drivers come from: an installed list if there is one, otherwise the system's.
 * The installed list is not owned here and must outlive its use.
 */
#include "hosts/standalone/ports/asio/asio_driver_list.h"

namespace {

AsioDriverList* g_installed = nullptr;

}  // namespace

// asio_driver_list_win32.cpp / asio_driver_list_posix.cpp
AsioDriverList& asio_system_driver_list();

AsioDriverList& asio_driver_list() {
  return g_installed ? *g_installed : asio_system_driver_list();
}

AsioDriverList* asio_set_driver_list(AsioDriverList* list) {
  AsioDriverList* previous = g_installed;
  g_installed = list;
  return previous;
}
