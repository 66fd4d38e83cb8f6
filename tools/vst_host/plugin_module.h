#pragma once
// A plug-in file loaded into the process through the system's loader: a Windows DLL (or, in the
// native build, a shared object). The file stays loaded while the object lives; each object holds
// one reference, so a file opened twice unloads when both are closed.

#include <string>

class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule() { Close(); }
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Loads the file (a UTF-8 path). False with one line in error when it does not load or a file
  // is open already.
  bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return module_ != nullptr; }
  // An export of the open file; null when it has none of that name (or no file is open).
  void* FindExport(const char* name) const;
  void Close();

  // Whether a file of that path is loaded in the process now, by anyone.
  static bool IsLoaded(const std::string& path);

 private:
  void* module_ = nullptr;
};
