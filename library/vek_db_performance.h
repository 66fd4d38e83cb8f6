#pragma once
// Performances: an instrument with a preset, a MIDI link map, texts of its own, a polyphony and
// a pitch-bend range, opened as one unit.

#include <string>

#include "library/kiv_db_typed_table.h"

class VekDbPerformanceTable;
class VekDbTreeTable;

class VekDbPerformance : public KivDbRow {
 public:
  VekDbPerformance(KivDbTable* table, int id);
  VekDbPerformance(KivDbTable* table, int patch_id, int preset_id, int midi_link_id,
                   const std::string& fx_preset_name, const std::string& fx_preset_source,
                   const std::string& fx_midi_name, const std::string& fx_midi_source,
                   int polyphony, int pitch_wheel_range);

  // The stored texts (UTF-8, as every text of the library).
  void GetFxPresetName(std::string& out) const { out = fx_preset_name; }
  void GetFxPresetSource(std::string& out) const { out = fx_preset_source; }
  void GetFxMidiName(std::string& out) const { out = fx_midi_name; }
  void GetFxMidiSource(std::string& out) const { out = fx_midi_source; }

  // Each stores its one id column.
  void SetPatch(int id);
  void SetPreset(int id);
  void SetMidiLink(int id);

  VekDbPerformanceTable* performance_table;
  int id_patch = 0;
  int id_preset = 0;
  int id_midilink = 0;
  std::string fx_preset_name;
  std::string fx_preset_source;
  std::string fx_midi_name;
  std::string fx_midi_source;
  int polyphony = 0;
  int pitch_wheel_range = 0;
};

class VekDbPerformanceTable : public TKivDbTable<VekDbPerformance> {
 public:
  VekDbPerformanceTable(KivDb* db, VekDbTreeTable* tree);

  // Stores the performance and its node (type 16) as one unit of work.
  KivDbRowPtr Create(int parent_id, const std::string& name, int patch_id, int preset_id,
                     int midi_link_id, const std::string& fx_preset_name,
                     const std::string& fx_preset_source, const std::string& fx_midi_name,
                     const std::string& fx_midi_source, int polyphony, int pitch_wheel_range);
  KivDbRowPtr Copy(int parent_id, const KivDbRowPtr& source, const std::string& name);

 private:
  VekDbTreeTable* tree_;
};
