#pragma once
// The user's library file as the application objects of one process share it: which ones have
// it open, and the name its backup takes when the factory library is restored.

#include <ctime>
#include <mutex>
#include <string>

// The backup's name: the path, " - " and the time as the C library's asctime writes it, without
// its line feed and with the time's colons replaced by 'h' and 'm' ("Sun Feb 19 23h30m00 2006").
std::string vek_library_backup_name(const std::string& path, const std::tm& time);

// Counts the application objects of this process that have the library at the path open.
void vek_library_opened(const std::string& path);
void vek_library_closed(const std::string& path);
bool vek_library_in_use(const std::string& path);

// Held by an application object of this process while it restores, installs and opens the
// library file.
std::unique_lock<std::mutex> vek_library_file_lock();
