// MIDI-link texts come from library rows, exchange files and host chunks: whatever they hold,
// reading stays in bounds, only valid channels, controllers and ranges come out, and what is
// written of the links read reads back to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vek/vek_midi_link_text.h"

namespace {

std::vector<t_midi_link_export> AsExport(const std::vector<VekMidiLinkEntry>& links) {
  std::vector<t_midi_link_export> exported;
  for (const VekMidiLinkEntry& link : links) {
    t_midi_link_export entry;
    entry.path = link.path;
    entry.instance_name = link.path.back();
    entry.parameter_id = link.parameter_id;
    entry.channel = link.channel;
    entry.controller = link.controller;
    entry.minimum = link.minimum;
    entry.maximum = link.maximum;
    exported.push_back(entry);
  }
  return exported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<VekMidiLinkEntry> links;
  vek_read_midi_link_text(std::string(reinterpret_cast<const char*>(data), size), links);
  for (const VekMidiLinkEntry& link : links) {
    if (link.path.empty() || link.channel < 1 || link.channel > 17 || link.controller < 0 ||
        link.controller > 129 || link.parameter_id < 0 || !std::isfinite(link.minimum) ||
        !std::isfinite(link.maximum)) {
      std::abort();
    }
  }
  const std::string first = vek_write_midi_link_text(AsExport(links));
  std::vector<VekMidiLinkEntry> again;
  if (!vek_read_midi_link_text(first, again) || again.size() != links.size()) std::abort();
  if (vek_write_midi_link_text(AsExport(again)) != first) std::abort();
  return 0;
}
