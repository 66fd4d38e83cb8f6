#pragma once
// Dense music of our own for measuring loudness as a player meets it: a chord progression played
// as a chorale, as running lines over held chords, loud with doubled octaves, and softly, by three
// parts on three MIDI channels (bass, chords, melody), over MIDI 36 to 91.

#include "tools/render/midi_file.h"

MidiFile dense_material();
