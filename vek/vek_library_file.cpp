/*
 * Keeps a process-wide count of open libraries by path and builds backup names. Opened and closed
 * calls must pair up with the same path string, since the map compares the text as it stands. One
 * mutex guards the map within each call; the other is handed out locked, so its holder can still
 * call the counting functions.
 */
#include "vek/vek_library_file.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace {

std::mutex g_open_mutex;
std::mutex g_file_steps_mutex;
std::map<std::string, int> g_open_libraries;

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* name_of(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "???";
}

}  // namespace

std::string vek_library_backup_name(const std::string& path, const std::tm& time) {
  // asctime's own layout, written here since asctime shares one buffer between threads.
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2dh%.2dm%.2d %d",
                name_of(kDays, 7, time.tm_wday), name_of(kMonths, 12, time.tm_mon), time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec, 1900 + time.tm_year);
  return path + " - " + text;
}

void vek_library_opened(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_open_mutex);
  ++g_open_libraries[path];
}

void vek_library_closed(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_open_mutex);
  auto found = g_open_libraries.find(path);
  // The entry goes when its count reaches 0, so vek_library_in_use only has to look for the key;
  // closing a path that was not open does nothing.
  if (found != g_open_libraries.end() && --found->second <= 0) g_open_libraries.erase(found);
}

bool vek_library_in_use(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_open_mutex);
  return g_open_libraries.count(path) != 0;
}

std::unique_lock<std::mutex> vek_library_file_lock() {
  return std::unique_lock<std::mutex>(g_file_steps_mutex);
}
