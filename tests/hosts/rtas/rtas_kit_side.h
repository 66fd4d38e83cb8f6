#pragma once
// The RTAS host's side of the plug-in file in tests: a folder laid out as the plug-in is
// installed, the plug-in file loaded as a host loads it with its group from NewPlugIn, the
// reports the plug-in made, and instances rendered block by block.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/rtas/kit/c_effect_group.h"
#include "hosts/rtas/kit/fx_shared.h"
#include "hosts/rtas/kit/kit_report.h"
#include "tests/support/temp_folder.h"
#include "tools/vst_host/plugin_module.h"

// The name the plug-in loads the VST build by.
constexpr char kSupportFileName[] = "LyrantSupportRtas.DLL";

struct RtasReport {
  int32_t kind;  // KitReportKind
  std::string text;
};

// A fresh folder holding a copy of the built plug-in file and the files a test adds.
class RtasFolder {
 public:
  RtasFolder();
  // Copies a file in under a name; false (with a test failure) when it cannot.
  bool Add(const std::string& file, const std::string& name);
  std::string PlugInFile() const;
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  TempFolder folder_;
};

// The plug-in file loaded, its reports taken by a hook that writes them down, and its group.
class RtasPlugIn {
 public:
  ~RtasPlugIn();
  // False (with one line in error) when the file does not load, exports no factory or the
  // factory answers no group.
  bool Load(const std::string& plug_in_file, std::string* error);
  CEffectGroup& Group() const { return *group_; }
  FxShared& Shared() const { return *group_->GetShared(); }

  // A new instance of the effect type at the host's rate; null when the group made none.
  std::unique_ptr<CEffectProcess> Create(uint32_t type_id, double host_sample_rate = 44100);
  // The type id of the layout (inputs, outputs); 0 when the group has no such type.
  uint32_t TypeOf(int32_t inputs, int32_t outputs) const;

  // Gives the plug-in's reports back to its own default (the debugger's output, and a box for
  // a shown one) instead of writing them down.
  void UseDefaultReports();
  // The reports made since the file was loaded (or since ClearReports).
  static std::vector<RtasReport> Reports();
  static void ClearReports();

  // Unloads the file (the group goes first); nothing when none is loaded.
  void Unload();

 private:
  PluginModule module_;
  CEffectGroup* group_ = nullptr;
  KitReportHook previous_hook_ = nullptr;
  KitReportHook (*set_hook_)(KitReportHook) = nullptr;
};

// A folder with the recording effect (recording_effect.h) as the VST build beside the plug-in
// file, and the plug-in loaded from there.
struct RecordingRtas {
  // False (with a test failure) when the files cannot be laid out or the plug-in does not load.
  bool Load();
  std::string SupportFile() const { return folder.File(kSupportFileName); }

  RtasFolder folder;
  RtasPlugIn plug_in;
};

// Whether the VST build beside the plug-in file is loaded.
bool rtas_support_loaded(const std::string& plug_in_file);

// Renders one block through an instance: `inputs` channels of constant `input_level` in, the
// layout's outputs into `outputs` (resized to the layout's count and the frame count).
void rtas_render(CEffectProcess& process, int32_t frames, float input_level,
                 std::vector<std::vector<float>>* outputs);
