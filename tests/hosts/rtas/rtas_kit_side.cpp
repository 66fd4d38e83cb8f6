/*
 * Copies the built plug-in file into a temporary folder, loads it from there and takes its group
 * from the exported factory. Reports travel from the plug-in through a hook into one list for the
 * whole process, which a mutex guards and each successful lookup of the exports empties. A test
 * lays out the folder first, then loads, creates instances through the group and renders them.
 * Instances must be released before the plug-in is unloaded, because their code lives in the
 * module.
 */
#include "tests/hosts/rtas/rtas_kit_side.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace {

std::mutex g_reports_mutex;
std::vector<RtasReport> g_reports;

void RecordReport(int32_t kind, const char* text) {
  std::lock_guard<std::mutex> lock(g_reports_mutex);
  g_reports.push_back({kind, text ? text : ""});
}

using NewPlugInProc = CEffectGroup* (*)();
using SetReportHookProc = KitReportHook (*)(KitReportHook);

}  // namespace

RtasFolder::RtasFolder() { Add(LYRANT_RTAS_PLUGIN, "LyrantRtas" LYRANT_RTAS_SUFFIX); }

bool RtasFolder::Add(const std::string& file, const std::string& name) {
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::u8path(file), folder_.Path() / name,
                             std::filesystem::copy_options::overwrite_existing, error);
  EXPECT_FALSE(error) << "cannot copy " << file << ": " << error.message();
  return !error;
}

std::string RtasFolder::PlugInFile() const { return File("LyrantRtas" LYRANT_RTAS_SUFFIX); }

RtasPlugIn::~RtasPlugIn() { Unload(); }

bool RtasPlugIn::Load(const std::string& plug_in_file, std::string* error) {
  if (!module_.Open(plug_in_file, error)) return false;
  auto new_plug_in = reinterpret_cast<NewPlugInProc>(module_.FindExport("NewPlugIn"));
  set_hook_ = reinterpret_cast<SetReportHookProc>(module_.FindExport("RtasSetReportHook"));
  if (!new_plug_in || !set_hook_) {
    *error = plug_in_file + " exports no NewPlugIn or no RtasSetReportHook";
    module_.Close();
    return false;
  }
  // Clearing comes before the hook goes in, and the hook before the factory runs, so reports made
  // while the group is being built are kept.
  ClearReports();
  previous_hook_ = set_hook_(&RecordReport);
  group_ = new_plug_in();
  if (!group_) {
    *error = "NewPlugIn answered no group";
    Unload();
    return false;
  }
  return true;
}

void RtasPlugIn::Unload() {
  // The order matters: the group's destructor and the hook setter are both code of the module, so
  // both run before it closes.
  delete group_;
  group_ = nullptr;
  if (set_hook_) set_hook_(previous_hook_);
  set_hook_ = nullptr;
  module_.Close();
}

void RtasPlugIn::UseDefaultReports() {
  // previous_hook_ is left alone, so Unload still puts back the hook that was there before Load.
  if (set_hook_) set_hook_(nullptr);
}

std::unique_ptr<CEffectProcess> RtasPlugIn::Create(uint32_t type_id, double host_sample_rate) {
  return std::unique_ptr<CEffectProcess>(group_->CreateProcess(type_id, host_sample_rate));
}

uint32_t RtasPlugIn::TypeOf(int32_t inputs, int32_t outputs) const {
  RtasEffectType type{};
  // A false answer from GetEffectType marks the end of the list; no count is asked for.
  for (int32_t index = 0; group_->GetEffectType(index, &type); ++index) {
    if (type.inputs == inputs && type.outputs == outputs) return type.type_id;
  }
  return 0;
}

std::vector<RtasReport> RtasPlugIn::Reports() {
  std::lock_guard<std::mutex> lock(g_reports_mutex);
  return g_reports;
}

void RtasPlugIn::ClearReports() {
  std::lock_guard<std::mutex> lock(g_reports_mutex);
  g_reports.clear();
}

bool RecordingRtas::Load() {
  if (!folder.Add(LYRANT_RTAS_RECORDING_EFFECT, kSupportFileName)) return false;
  std::string error;
  const bool loaded = plug_in.Load(folder.PlugInFile(), &error);
  EXPECT_TRUE(loaded) << error;
  return loaded;
}

bool rtas_support_loaded(const std::string& plug_in_file) {
  const std::filesystem::path support =
      std::filesystem::u8path(plug_in_file).parent_path() / kSupportFileName;
  return PluginModule::IsLoaded(support.u8string());
}

void rtas_render(CEffectProcess& process, int32_t frames, float input_level,
                 std::vector<std::vector<float>>* outputs) {
  std::vector<std::vector<float>> inputs(process.GetInputCount(),
                                         std::vector<float>(frames, input_level));
  std::vector<const float*> input_channels;
  for (const std::vector<float>& channel : inputs) input_channels.push_back(channel.data());
  // The fill of -99 makes a sample the plug-in never wrote stand out from silence.
  outputs->assign(process.GetOutputCount(), std::vector<float>(frames, -99.0f));
  std::vector<float*> output_channels;
  for (std::vector<float>& channel : *outputs) output_channels.push_back(channel.data());
  process.Render(input_channels.data(), output_channels.data(), frames);
}
