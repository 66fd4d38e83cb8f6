/*
 * Folds releases into channel and key bits, so repeats collapse and storage stays fixed.
 */
#include "vek/audio_port_manager/midi_overflow_releases.h"

bool MidiOverflowReleases::Keep(const t_midi_event& event) {
  const int channel = event.status & 0x0F;
  const int data1 = event.data1 & 0x7F;
  const int data2 = event.data2 & 0x7F;
  switch (event.status & 0xF0) {
    case 0x90:
      if (data2 != 0) return false;
      [[fallthrough]];
    case 0x80:
      // Key 70 goes to word 1, bit 6.
      note_offs_[channel][data1 / 64].fetch_or(uint64_t{1} << (data1 % 64));
      break;
    case 0xB0:
      if (data1 == 64 && data2 < 64) {
        Mark(sustain_offs_, channel);
      } else if (data1 == 123) {
        Mark(all_notes_offs_, channel);
      } else if (data1 == 120) {
        Mark(all_sound_offs_, channel);
      } else {
        return false;
      }
      break;
    default:
      return false;
  }
  // Raised after the bit: TakeAll lowers it before reading, so a mark its sweep misses is found
  // next time.
  any_.store(true);
  return true;
}
