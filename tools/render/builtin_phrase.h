#pragma once
// The short phrase the render tool plays with each factory preset when it is given no MIDI
// file: single notes low to high, a legato line, a held chord and a staccato figure, about
// six seconds with the release.

#include "tools/render/midi_file.h"

MidiFile builtin_phrase();
