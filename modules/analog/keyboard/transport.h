#pragma once
// The instrument's tempo source, module type "transport": a square-wave clock of 240 cycles per
// quarter note at its tempo, a running gate and a start pulse. The tempo comes from the panel
// (coarse and fine tempo, tap tempo) or, with synchronisation on, from the host's transport
// (the sync input port the synth attaches with control_sync_input).
//
// Header: "<sample rate> <block size, ignored> <instance name>".
// Outputs: transport_clock_output (0/1 square wave), transport_running_output (1 while the
// transport runs), transport_start_output (1 in the first sample of the block after a start).
// No inputs. Messages (kind 1 or 2): transport_coarse_tempo (tempo - 1, whole beats),
// transport_fine_tempo (the tenths), transport_sync (on/off), transport_run, transport_restart,
// transport_tap (1 down, 0 up). State lines: "tempo" and "sync_on_off".

struct t_module;

enum transport_output {
  transport_clock_output = 1,
  transport_running_output = 2,
  transport_start_output = 3,
};

enum transport_parameter {
  transport_coarse_tempo = 2,
  transport_fine_tempo = 3,
  transport_sync = 4,
  transport_run = 5,
  transport_restart = 6,
  transport_tap = 7,
};

// Clock ticks (cycles) per quarter note.
constexpr int kTransportTicksPerBeat = 240;
// Every tempo, from the panel, a state text or the host, is kept within these.
constexpr float kTransportMinTempo = 1.0f;
constexpr float kTransportMaxTempo = 999.9f;

t_module* transport_create(const char* header);

// The tempo in beats per minute (for tests and the graph).
float transport_get_tempo(const t_module* module);
