/*
 * Stores performances and puts them into the library tree. A row refers to its patch, preset and
 * MIDI link map by id and carries its texts and numbers itself, while its name lives in the tree
 * node. Create and Copy build an unstored row and hand it to the tree table, which stores row and
 * node together. The setters change the member first and then write that one column.
 */
#include "library/vek_db_performance.h"

#include "library/vek_db_tree.h"

namespace {

using Row = VekDbPerformance;
TKivDbColumn<Row, int> performance_id_patch("id_patch", &Row::id_patch);
TKivDbColumn<Row, int> performance_id_preset("id_preset", &Row::id_preset);
TKivDbColumn<Row, int> performance_id_midilink("id_midilink", &Row::id_midilink);
TKivDbColumn<Row, std::string> performance_fx_preset_name("fx_preset_name",
                                                          &Row::fx_preset_name);
TKivDbColumn<Row, std::string> performance_fx_preset_source("fx_preset_source",
                                                            &Row::fx_preset_source);
TKivDbColumn<Row, std::string> performance_fx_midi_name("fx_midi_name", &Row::fx_midi_name);
TKivDbColumn<Row, std::string> performance_fx_midi_source("fx_midi_source",
                                                          &Row::fx_midi_source);
TKivDbColumn<Row, int> performance_polyphony("polyphony", &Row::polyphony);
TKivDbColumn<Row, int> performance_pitch_wheel_range("pitch_wheel_range",
                                                     &Row::pitch_wheel_range);

}  // namespace

// The cast is unchecked, so the table passed in must be a VekDbPerformanceTable.
VekDbPerformance::VekDbPerformance(KivDbTable* table, int id)
    : KivDbRow(table, id), performance_table(static_cast<VekDbPerformanceTable*>(table)) {}

VekDbPerformance::VekDbPerformance(KivDbTable* table, int patch_id, int preset_id,
                                   int midi_link_id, const std::string& preset_name,
                                   const std::string& preset_source, const std::string& midi_name,
                                   const std::string& midi_source, int voices, int bend_range)
    : KivDbRow(table),
      performance_table(static_cast<VekDbPerformanceTable*>(table)),
      id_patch(patch_id),
      id_preset(preset_id),
      id_midilink(midi_link_id),
      fx_preset_name(preset_name),
      fx_preset_source(preset_source),
      fx_midi_name(midi_name),
      fx_midi_source(midi_source),
      polyphony(voices),
      pitch_wheel_range(bend_range) {}

// UpdateColumn is given just the column's name, so the member has to hold the new id before the
// call. The string must match the name given to the column object above.
void VekDbPerformance::SetPatch(int id) {
  id_patch = id;
  UpdateColumn("id_patch");
}

void VekDbPerformance::SetPreset(int id) {
  id_preset = id;
  UpdateColumn("id_preset");
}

void VekDbPerformance::SetMidiLink(int id) {
  id_midilink = id;
  UpdateColumn("id_midilink");
}

VekDbPerformanceTable::VekDbPerformanceTable(KivDb* db, VekDbTreeTable* tree)
    : TKivDbTable<VekDbPerformance>(db, "Performance", "id_performance"), tree_(tree) {
  // The column objects have static storage, so their addresses stay valid after the constructor
  // returns.
  AddColumn(&performance_id_patch);
  AddColumn(&performance_id_preset);
  AddColumn(&performance_id_midilink);
  AddColumn(&performance_fx_preset_name);
  AddColumn(&performance_fx_preset_source);
  AddColumn(&performance_fx_midi_name);
  AddColumn(&performance_fx_midi_source);
  AddColumn(&performance_polyphony);
  AddColumn(&performance_pitch_wheel_range);
}

KivDbRowPtr VekDbPerformanceTable::Create(int parent_id, const std::string& name, int patch_id,
                                          int preset_id, int midi_link_id,
                                          const std::string& fx_preset_name,
                                          const std::string& fx_preset_source,
                                          const std::string& fx_midi_name,
                                          const std::string& fx_midi_source, int polyphony,
                                          int pitch_wheel_range) {
  // The row carries no id and no name yet: the name goes to the node, and the last argument makes
  // the node start collapsed.
  return tree_->CreateItemRow(
      *this,
      VekDbPerformance(this, patch_id, preset_id, midi_link_id, fx_preset_name, fx_preset_source,
                       fx_midi_name, fx_midi_source, polyphony, pitch_wheel_range),
      name, VekDbTree::ePerformance, parent_id, false);
}

// The source must hold a performance, as its fields are read without a check. The three ids are
// copied as they are, so the copy shares the patch, preset and MIDI link map of the source; a
// later change to that preset shows in both performances.
KivDbRowPtr VekDbPerformanceTable::Copy(int parent_id, const KivDbRowPtr& source,
                                        const std::string& name) {
  const VekDbPerformance* from = source.As<VekDbPerformance>();
  return tree_->CreateItemRow(
      *this,
      VekDbPerformance(this, from->id_patch, from->id_preset, from->id_midilink,
                       from->fx_preset_name, from->fx_preset_source, from->fx_midi_name,
                       from->fx_midi_source, from->polyphony, from->pitch_wheel_range),
      name, VekDbTree::ePerformance, parent_id, false);
}
