#pragma once
// The records of the soft synth's event road: the 20-byte event as the host's queues deliver it,
// the live MIDI input item, the track-setting message, and the event as the synth keeps it from
// queueing to its last sample.
//
// The host event is shared with programs we did not compile: its fields sit at fixed, partly
// unaligned offsets, pinned below. Only the fields listed are read or written.

#include <cstddef>
#include <cstdint>

enum DxiEventType : uint32_t {
  kDxiEventNote = 0,
  kDxiEventKeyPressure = 1,
  kDxiEventController = 2,
  kDxiEventProgram = 3,
  kDxiEventChannelPressure = 4,
  kDxiEventPitchWheel = 5,
};

// A note's duration in ticks: 0 marks a release, this a note held until it is released.
constexpr uint32_t kDxiHeldNote = 0xFFFFFFFFu;
// The length in samples of a held note.
constexpr int32_t kDxiHeldLength = 0x7FFFFFFF;

#pragma pack(push, 1)
struct DxiHostEvent {
  int32_t time;     // ticks
  uint8_t port;     // cleared before the host fills a sequenced event
  uint8_t channel;  // 0..15
  uint32_t type;    // DxiEventType
  // What follows depends on the type:
  //   note:       [10] key, [11] velocity, [12] release velocity, [13..16] duration in ticks
  //   controller: [10] number, [11] value
  //   program:    [10] program, [11] second byte, [12..13] bank (0xFFFF for live input)
  //   pitch:      [10..11] signed value, centre 0 (-8192..8191)
  uint8_t data[10];
};
#pragma pack(pop)
static_assert(sizeof(DxiHostEvent) == 20, "the host's event record is 20 bytes");
static_assert(offsetof(DxiHostEvent, type) == 6 && offsetof(DxiHostEvent, data) == 10,
              "the host's event fields sit at fixed offsets");

// Little-endian fields of the event's data, by their offset in the whole record.
uint8_t dxi_event_byte(const DxiHostEvent& event, int offset);
void dxi_set_event_byte(DxiHostEvent& event, int offset, uint8_t value);
uint32_t dxi_event_duration(const DxiHostEvent& event);
void dxi_set_event_duration(DxiHostEvent& event, uint32_t ticks);
int16_t dxi_event_pitch(const DxiHostEvent& event);
void dxi_set_event_pitch(DxiHostEvent& event, int16_t value);
void dxi_set_event_bank(DxiHostEvent& event, uint16_t bank);

// The fields by meaning.
inline uint8_t dxi_event_key(const DxiHostEvent& e) { return dxi_event_byte(e, 10); }
inline uint8_t dxi_event_velocity(const DxiHostEvent& e) { return dxi_event_byte(e, 11); }
inline uint8_t dxi_event_controller(const DxiHostEvent& e) { return dxi_event_byte(e, 10); }
inline uint8_t dxi_event_value(const DxiHostEvent& e) { return dxi_event_byte(e, 11); }
inline uint8_t dxi_event_program(const DxiHostEvent& e) { return dxi_event_byte(e, 10); }

// Makers of whole events, for the live input and for callers that play the host.
DxiHostEvent dxi_note_event(int32_t time, uint8_t channel, uint8_t key, uint8_t velocity,
                            uint32_t duration);
DxiHostEvent dxi_controller_event(int32_t time, uint8_t channel, uint8_t number, uint8_t value);
DxiHostEvent dxi_program_event(int32_t time, uint8_t channel, uint8_t program);
DxiHostEvent dxi_pitch_event(int32_t time, uint8_t channel, int16_t value);

// One item of the host's live MIDI input: its time and a short MIDI message.
struct DxiInputItem {
  int32_t time;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

// A per-track setting the host sends (IMfxNotify).
enum DxiNotifyType : int32_t {
  kDxiNotifyForcedChannel = 0,
  kDxiNotifyMute = 1,
  kDxiNotifyVelocityOffset = 2,
  kDxiNotifyVelocityTrim = 3,
  kDxiNotifyKeyOffset = 4,
  kDxiNotifyKeyTrim = 5,
};

struct DxiNotifyMessage {
  int32_t type;        // DxiNotifyType; others are ignored
  int32_t source_key;  // the track
  uint8_t value;
  uint8_t mask;  // the mute bits the value replaces
};

// Where a queued event came from.
enum DxiEventOrigin : uint32_t {
  kDxiOriginLive = 1,
  kDxiOriginSequenced = 2,
};

// How far a started note has sounded, in samples.
struct DxiNoteProgress {
  int32_t length;  // kDxiHeldLength for a held note
  int32_t played;  // samples already rendered
};

// An event as the synth keeps it, from queueing until it has been played out.
struct DxiQueuedEvent {
  DxiHostEvent event;
  int32_t source_key;
  int64_t sample_time;  // in the synth position's time line
  // The note's progress, kept in the record itself so that starting a note on the streaming
  // thread allocates nothing; started tells whether it has been made.
  DxiNoteProgress progress;
  bool started;
  uint32_t origin;  // DxiEventOrigin
  // A note's key as the host sent it, before its track's rules moved it: what its release
  // names, whatever the track's settings do in between.
  uint8_t host_key;

  bool IsNote() const { return event.type == kDxiEventNote; }
};
