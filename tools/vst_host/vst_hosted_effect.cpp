/*
 * Plays the host's side of the VST 2 interface for one effect. Create calls the plug-in's entry
 * point, checks the record it returns and stores the host's address in it, so that HostCallback
 * can find the object again and pass requests to Answer. Calls the other way go mostly through
 * Dispatch, which does nothing once the effect is closed. For sound, Open, the rate and block size
 * and Resume come first; then events are queued and RenderBlock sends them with the block and
 * moves the clock on. The log has a mutex because requests may come from several threads.
 */
#include "tools/vst_host/vst_hosted_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hosts/vst/layer/vst_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Counts beyond these are no plug-in's real counts but a record read from garbage.
constexpr int32_t kMaxChannels = 256;
constexpr int32_t kMaxCount = 1 << 20;

// Files the host reads whole (chunks): a state chunk is never larger.
constexpr size_t kMaxFileSize = 64u << 20;

// Text buffers of the host: far larger than the interface asks, so an overlong answer shows.
constexpr size_t kTextBufferSize = 512;

// The effect being created on this thread: the plug-in may call the host before the entry
// point has answered, when the record cannot be mapped to its host yet.
thread_local VstHostedEffect* t_creating = nullptr;

const char* const kHostCapabilities[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                         "startStopProcess"};

}  // namespace

// The event list is sized once for a header and as many slots as AddEvent lets in, so RenderBlock
// can fill it in place. The clock starts at 120 beats per minute in 4/4.
VstHostedEffect::VstHostedEffect() : event_list_(2 + kMaxEventsPerBlock, 0) {
  time_.sampleRate = sample_rate_;
  time_.tempo = 120.0;
  time_.timeSigNumerator = 4;
  time_.timeSigDenominator = 4;
  time_.flags = kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid | kVstBarsValid;
}

// Makes the host first and the effect second, since the entry point may already call back. On
// failure the answer is null with a line in error; on success the caller owns the host, which
// closes the effect when destroyed.
std::unique_ptr<VstHostedEffect> VstHostedEffect::Create(VstPluginEntryProc entry,
                                                         std::string* error) {
  if (!entry) {
    *error = "no entry point";
    return nullptr;
  }
  std::unique_ptr<VstHostedEffect> host(new VstHostedEffect());
  t_creating = host.get();
  AEffect* effect = entry(&VstHostedEffect::HostCallback);
  t_creating = nullptr;
  if (!effect) {
    *error = "the plug-in made no effect";
    return nullptr;
  }
  const std::string fault = CheckRecord(effect);
  if (!fault.empty()) {
    *error = "the plug-in's effect record is not usable: " + fault;
    // Only a record with our magic and a dispatcher can be told to close.
    if (effect->magic == kEffectMagic && effect->dispatcher) {
      effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    }
    // effect_ was not set, so the destructor of this host sends no second effClose.
    return nullptr;
  }
  host->effect_ = effect;
  // From here callbacks find their host through the record, on whatever thread they come, and no
  // longer need t_creating.
  effect->resvd1 = reinterpret_cast<intptr_t>(host.get());
  return host;
}

VstHostedEffect::~VstHostedEffect() { Close(); }

// Returns what is wrong with the record, or an empty string. The magic is tested first, since the
// other fields mean nothing without it. At least one output is required because RenderBlock writes
// outputs_[0]; no inputs at all is fine, as with an instrument.
std::string VstHostedEffect::CheckRecord(const AEffect* effect) {
  if (effect->magic != kEffectMagic) return "wrong magic";
  if (!effect->dispatcher || !effect->setParameter || !effect->getParameter) {
    return "missing functions";
  }
  if (!(effect->flags & effFlagsCanReplacing) || !effect->processReplacing) {
    return "no replacing processing";
  }
  if (effect->numOutputs < 1 || effect->numOutputs > kMaxChannels) return "bad output count";
  if (effect->numInputs < 0 || effect->numInputs > kMaxChannels) return "bad input count";
  if (effect->numParams < 0 || effect->numParams > kMaxCount) return "bad parameter count";
  if (effect->numPrograms < 0 || effect->numPrograms > kMaxCount) return "bad program count";
  return "";
}

intptr_t VstHostedEffect::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt) {
  if (closed_ || !effect_) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

intptr_t VstHostedEffect::HostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                       intptr_t value, void* ptr, float opt) {
  VstHostedEffect* host =
      effect && effect->resvd1 ? reinterpret_cast<VstHostedEffect*>(effect->resvd1) : t_creating;
  // With no host to ask, as for a call without a record outside Create, the version is still
  // answered and the rest gets 0.
  if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
  return host->Answer(opcode, index, value, ptr, opt);
}

VstHostLog VstHostedEffect::GetLog() const {
  std::lock_guard<std::mutex> lock(log_mutex_);
  return log_;
}

void VstHostedEffect::ClearLog() {
  std::lock_guard<std::mutex> lock(log_mutex_);
  log_ = VstHostLog();
}

intptr_t VstHostedEffect::Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
  // The watcher runs before the lock is taken, so it may call GetLog or ClearLog without blocking
  // itself.
  if (watcher_) watcher_(opcode);
  std::lock_guard<std::mutex> lock(log_mutex_);
  // The version is left out of the list, as plug-ins ask for it as a matter of course.
  if (opening_.load() && opcode != audioMasterVersion) log_.requests_during_open.push_back(opcode);
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterAutomate:
      log_.automation.push_back({index, opt});
      return 1;
    case audioMasterWantMidi:
      ++log_.want_midi_requests;
      return 1;
    case audioMasterGetTime:
      ++log_.time_requests;
      log_.last_time_mask = static_cast<int32_t>(value);
      // The plug-in gets the address of the host's own clock, not a copy: it stays valid while the
      // host lives, and its contents change as blocks are rendered.
      return reinterpret_cast<intptr_t>(&time_);
    case audioMasterGetSampleRate:
      return static_cast<intptr_t>(sample_rate_);
    case audioMasterGetBlockSize:
      return block_size_;
    case audioMasterGetCurrentProcessLevel:
      // Only the thread inside RenderBlock is told that it is processing. Between blocks the
      // stored id is the empty one, which matches no running thread, so everyone gets the user
      // level.
      if (rendering_thread_.load() != std::this_thread::get_id()) return kVstProcessLevelUser;
      return offline_.load() ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterGetVendorString:
      if (ptr) vst_copy_text(static_cast<char*>(ptr), "Lyrant", kVstMaxVendorStrLen);
      return ptr ? 1 : 0;
    case audioMasterGetProductString:
      if (ptr) vst_copy_text(static_cast<char*>(ptr), "Lyrant test host", kVstMaxProductStrLen);
      return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
      return 1;
    case audioMasterCanDo:
      if (!ptr) return 0;
      for (const char* capability : kHostCapabilities) {
        if (std::strcmp(static_cast<const char*>(ptr), capability) == 0) return 1;
      }
      return 0;
    case audioMasterUpdateDisplay:
      ++log_.display_updates;
      return 1;
    case audioMasterBeginEdit:
      log_.begin_edits.push_back(index);
      return 1;
    case audioMasterEndEdit:
      log_.end_edits.push_back(index);
      return 1;
    case audioMasterIdle:
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterProcessEvents:
      return 0;
    default:
      // Counts opcodes this switch does not name. The four above are known but declined, so they
      // answer 0 without being counted.
      ++log_.unknown_requests;
      return 0;
  }
}

void VstHostedEffect::Open() {
  // Marks the time of effOpen, during which Answer also notes the opcodes of incoming requests.
  opening_.store(true);
  Dispatch(effOpen);
  opening_.store(false);
}

// Keeps the rate in three places that must agree: the field that drives the position, the clock
// the plug-in reads, and the plug-in itself.
void VstHostedEffect::SetSampleRate(double rate) {
  sample_rate_ = rate;
  time_.sampleRate = rate;
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void VstHostedEffect::SetBlockSize(int frames) {
  block_size_ = frames;
  Dispatch(effSetBlockSize, 0, frames);
}

// Switches the effect on before processing starts; Suspend takes the same two steps back in
// reverse.
void VstHostedEffect::Resume() {
  Dispatch(effMainsChanged, 0, 1);
  Dispatch(effStartProcess);
}

void VstHostedEffect::Suspend() {
  Dispatch(effStopProcess);
  Dispatch(effMainsChanged, 0, 0);
}

void VstHostedEffect::Close() {
  if (closed_ || !effect_) return;
  Dispatch(effClose);
  // Set after effClose, not before, because Dispatch refuses calls once this is true. A second
  // Close, such as the destructor's, returns at the first test.
  closed_ = true;
  effect_ = nullptr;
}

void VstHostedEffect::SetTransportPlaying(bool playing) {
  playing_ = playing;
  // Stays set until the end of the next RenderBlock, so the plug-in sees the change during exactly
  // one block.
  time_.flags |= kVstTransportChanged;
  if (playing) {
    time_.flags |= kVstTransportPlaying;
  } else {
    time_.flags &= ~kVstTransportPlaying;
  }
}

void VstHostedEffect::SetTempo(double beats_per_minute) { time_.tempo = beats_per_minute; }

void VstHostedEffect::SetPosition(double quarter_notes) {
  time_.ppqPos = quarter_notes;
  // A bar is four quarter notes here: position 9.5 gives floor(2.375) = 2 and a bar start of 8.
  time_.barStartPos = std::floor(quarter_notes / 4.0) * 4.0;
}

bool VstHostedEffect::AddMidiEvent(int offset, uint8_t status, uint8_t data1, uint8_t data2) {
  VstEvent event{};
  // A MIDI event is a variant of the general event in the same storage, so it is filled through a
  // cast and queued as the general type.
  VstMidiEvent* midi = reinterpret_cast<VstMidiEvent*>(&event);
  midi->type = kVstMidiType;
  midi->byteSize = sizeof(VstMidiEvent);
  midi->deltaFrames = offset;
  midi->midiData[0] = static_cast<char>(status);
  midi->midiData[1] = static_cast<char>(data1);
  midi->midiData[2] = static_cast<char>(data2);
  return AddEvent(event);
}

bool VstHostedEffect::AddEvent(const VstEvent& event) {
  // A full queue refuses the event and keeps what it has; the caller learns it from the false
  // answer. The limit also keeps RenderBlock within the slots of the event list.
  if (static_cast<int>(queued_.size()) >= kMaxEventsPerBlock) return false;
  queued_.push_back(event);
  return true;
}

// Renders one block into left and right, sending the queued events first. A null buffer is
// allowed, and that channel's sound then goes to spare memory.
void VstHostedEffect::RenderBlock(int frames, float* left, float* right) {
  if (closed_ || !effect_ || frames <= 0) return;
  // The spare and silent buffers are one block long, so a longer request is cut: 1024 frames with
  // a block size of 512 render 512, and the rest of the caller's buffers is untouched.
  frames = std::min(frames, block_size_);
  // The block's events are part of rendering it, on this thread.
  rendering_thread_.store(std::this_thread::get_id());
  if (!queued_.empty()) {
    // Events go out in time order. The sort is stable, so events on the same frame keep the order
    // they were added in, such as a note-off before the next note-on.
    std::stable_sort(queued_.begin(), queued_.end(), [](const VstEvent& a, const VstEvent& b) {
      return a.deltaFrames < b.deltaFrames;
    });
    VstEvents* list = reinterpret_cast<VstEvents*>(event_list_.data());
    list->numEvents = static_cast<int32_t>(queued_.size());
    list->reserved = 0;
    VstEvent** slots = vst_event_slots(list);
    // The slots point into queued_, and a plug-in may read the events as late as processReplacing.
    // The queue is therefore not cleared until that call is over.
    for (size_t i = 0; i < queued_.size(); ++i) slots[i] = &queued_[i];
    Dispatch(effProcessEvents, 0, 0, list);
  }
  PrepareChannels();
  if (left) outputs_[0] = left;
  // An effect with one output leaves the right buffer unwritten.
  if (right && outputs_.size() > 1) outputs_[1] = right;
  effect_->processReplacing(effect_, inputs_.empty() ? nullptr : inputs_.data(), outputs_.data(),
                            frames);
  rendering_thread_.store(std::thread::id());
  queued_.clear();
  time_.flags &= ~kVstTransportChanged;
  time_.samplePos += frames;
  // Frames become quarter notes through the tempo: 480 frames at 120 and 48000 Hz move the
  // position by 480 * 120 / (60 * 48000) = 0.02. A stopped transport keeps its position, while
  // samplePos runs on.
  if (playing_) SetPosition(time_.ppqPos + frames * time_.tempo / (60.0 * sample_rate_));
}

// Points the inputs at one shared block of silence and each output at its own stretch of spare_:
// with 2 outputs and 512 frames, channel 1 starts at 512. Memory is taken again only when a size
// changes.
void VstHostedEffect::PrepareChannels() {
  const size_t frames = static_cast<size_t>(block_size_);
  const size_t outputs = static_cast<size_t>(effect_->numOutputs);
  if (silence_.size() != frames || spare_.size() != outputs * frames) {
    silence_.assign(frames, 0.0f);
    spare_.assign(outputs * frames, 0.0f);
    inputs_.assign(effect_->numInputs, silence_.data());
  } else if (!inputs_.empty()) {
    std::fill(silence_.begin(), silence_.end(), 0.0f);  // in case a plug-in wrote there
  }
  // Done for each block, because RenderBlock put the caller's pointers, which may be gone by now,
  // into the first entries.
  outputs_.resize(outputs);
  for (size_t channel = 0; channel < outputs; ++channel) {
    outputs_[channel] = spare_.data() + channel * frames;
  }
}

void VstHostedEffect::PumpMessages() {
#ifdef _WIN32
  MSG message;
  // Takes what is waiting for the calling thread and returns without blocking, so it must run on
  // the thread that made the windows.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
#endif
}

void VstHostedEffect::PumpMessagesWhenDue() {
  const auto now = std::chrono::steady_clock::now();
  // Limits pumping to once in 10 milliseconds, so a caller may ask after each short block at
  // little cost.
  if (now - last_pump_ < std::chrono::milliseconds(10)) return;
  last_pump_ = now;
  PumpMessages();
}

float VstHostedEffect::GetParameter(int index) {
  return closed_ ? 0.0f : effect_->getParameter(effect_, index);
}

void VstHostedEffect::SetParameter(int index, float value) {
  if (!closed_) effect_->setParameter(effect_, index, value);
}

// Fetches a text of the plug-in. The buffer starts zeroed, so an opcode the plug-in ignores, or a
// closed effect, gives an empty string.
std::string VstHostedEffect::ReadText(int32_t opcode, int32_t index, intptr_t value) {
  char buffer[kTextBufferSize];
  std::memset(buffer, 0, sizeof buffer);
  Dispatch(opcode, index, value, buffer);
  // Ends the text even when the plug-in filled the buffer to its last byte.
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::string VstHostedEffect::GetParameterName(int index) {
  return ReadText(effGetParamName, index);
}

std::string VstHostedEffect::GetParameterDisplay(int index) {
  return ReadText(effGetParamDisplay, index);
}

std::string VstHostedEffect::GetParameterLabel(int index) {
  return ReadText(effGetParamLabel, index);
}

int VstHostedEffect::GetProgram() { return static_cast<int>(Dispatch(effGetProgram)); }

void VstHostedEffect::SetProgram(int program) {
  // Begin and end enclose the change, so the plug-in can treat what happens in between as one
  // switch.
  Dispatch(effBeginSetProgram);
  Dispatch(effSetProgram, 0, program);
  Dispatch(effEndSetProgram);
}

std::string VstHostedEffect::GetProgramName() { return ReadText(effGetProgramName, 0); }

std::string VstHostedEffect::GetProgramNameIndexed(int program) {
  return ReadText(effGetProgramNameIndexed, program, -1);
}

std::vector<uint8_t> VstHostedEffect::GetChunk(bool is_preset) {
  void* data = nullptr;
  const intptr_t size = Dispatch(effGetChunk, is_preset ? 1 : 0, 0, &data);
  if (size <= 0 || !data) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The block belongs to the plug-in, which may reuse it at its next call, so the bytes are copied
  // out at once.
  return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t VstHostedEffect::SetChunk(const std::vector<uint8_t>& chunk, bool is_preset) {
  // An empty chunk is not sent, and 0 is the answer.
  if (chunk.empty()) return 0;
  // The plug-in may keep nothing of the host's block: hand it a copy that dies afterwards.
  std::vector<uint8_t> copy(chunk);
  return Dispatch(effSetChunk, is_preset ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data());
}

std::string VstHostedEffect::GetEffectName() { return ReadText(effGetEffectName, 0); }

int32_t VstHostedEffect::CanDo(const char* text) {
  return static_cast<int32_t>(Dispatch(effCanDo, 0, 0, const_cast<char*>(text)));
}

bool vst_host_read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  // The path is UTF-8; the file system's own path type opens wide names on Windows.
  std::ifstream stream(std::filesystem::u8path(path), std::ios::binary);
  if (!stream) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->clear();
  char buffer[65536];
  // The last read usually falls short and fails but still has bytes: a file of 70000 gives 65536,
  // then 4464 through gcount. The round after that gets 0 and ends the loop.
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    bytes->insert(bytes->end(), buffer, buffer + stream.gcount());
    // Tested while reading, so an oversized file stops soon after the limit instead of filling
    // memory. Exactly 64 MiB still passes.
    if (bytes->size() > kMaxFileSize) {
      *error = path + " is larger than 64 MiB";
      return false;
    }
  }
  // Reaching the end sets the fail state as well, so only bad() tells a real read error from a
  // normal finish.
  if (stream.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool vst_host_write_file(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* error) {
  std::ofstream stream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so that an error in flushing the last bytes counts. A file that could
  // not be opened fails the same test.
  stream.close();
  if (!stream) *error = "cannot write " + path;
  return static_cast<bool>(stream);
}
