#include "hosts/dxi/app/vek_dxi.h"

#include <memory>
#include <new>

#include <vfwmsgs.h>

#include "hosts/dxi/app/vek_parameter_set_dxi.h"
#include "hosts/dxi/events/dxi_midi_conversion.h"
#include "hosts/dxi/ports/directx_audio_output_port.h"
#include "hosts/dxi/ports/directx_port_factory.h"
#include "hosts/dxi/ports/directx_sync_input_port.h"
#include "hosts/dxi/stream/directx_output_render.h"
#include "hosts/dxi/synth/soft_synth.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/synth_document.h"
#include "vek/vek_instance_seed.h"

namespace {

bool IsFloatStereo(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32 &&
         format.nChannels == 2;
}

bool IsOutputRate(DWORD rate) {
  return rate == 22050 || rate == 44100 || rate == 48000 || rate == 96000;
}

// The block's MIDI into the application's first MIDI input.
class PortSink : public DxiMidiSink {
 public:
  explicit PortSink(CMidiInputPort* port) : port_(port) {}
  void PostEvent(const t_midi_event& event) override { port_->PostEvent(event); }

 private:
  CMidiInputPort* port_;
};

// Reads exactly size bytes: false on a failure or a short read.
bool ReadExactly(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  return SUCCEEDED(stream->Read(data, size, &read)) && read == size;
}

bool WriteExactly(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  const HRESULT result = stream->Write(data, size, &written);
  return SUCCEEDED(result) && written == size;
}

// The bytes left between the stream's position and its end; false when the stream cannot tell.
bool BytesLeft(IStream* stream, ULONGLONG* left) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{};
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &here))) return false;
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end))) return false;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  if (FAILED(stream->Seek(back, STREAM_SEEK_SET, nullptr))) return false;
  *left = end.QuadPart >= here.QuadPart ? end.QuadPart - here.QuadPart : 0;
  return true;
}

}  // namespace

CVek_dxi::CVek_dxi(CDXiSynthContext* synth_context)
    : CDXi(synth_context), Vek(true), seed_(vek_next_instance_seed()) {}

CVek_dxi::~CVek_dxi() {
  if (timer_client_) RemoveClient(this);
  KivTimerCallback::Stop();
  Vek::Shutdown();
}

HRESULT CVek_dxi::Initialize() {
  if (!Start()) return E_UNEXPECTED;
  if (auto* sync = dynamic_cast<CDirectXSyncInputPort*>(GetSyncInputPort())) {
    sync->SetFilter(dynamic_cast<DxiTransportSource*>(SynthContext()));
  }
  return S_OK;
}

bool CVek_dxi::Start() {
  if (!Vek::Start()) return false;
  if (!OpenInitialDocument(false)) return false;
  GetMidiInputPortManager().OpenPort(0);
  SetPeriod(kTimerMilliseconds);
  AddClient(this);
  timer_client_ = true;
  return true;
}

void CVek_dxi::Shutdown() {
  if (auto* sync = dynamic_cast<CDirectXSyncInputPort*>(GetSyncInputPort())) {
    sync->SetFilter(nullptr);
  }
  Vek::Shutdown();
}

HRESULT CVek_dxi::IsValidInputFormat(const WAVEFORMATEX& format) {
  return IsFloatStereo(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVek_dxi::IsValidOutputFormat(const WAVEFORMATEX& format) {
  return IsFloatStereo(format) && IsOutputRate(format.nSamplesPerSec) ? S_OK
                                                                        : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVek_dxi::IsValidTransform(const WAVEFORMATEX& input, const WAVEFORMATEX& output) {
  return IsValidInputFormat(input) == S_OK && IsValidOutputFormat(output) == S_OK
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVek_dxi::SuggestOutputFormat(WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  if (IsValidOutputFormat(*format) != S_OK) {
    format->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format->wBitsPerSample = 32;
    format->nChannels = 2;
    // The block alignment and byte rate follow, so that the type stays consistent.
    format->nBlockAlign = 8;
    format->nAvgBytesPerSec = format->nSamplesPerSec * 8;
  }
  return S_OK;
}

void CVek_dxi::RequestOutputRate(const WAVEFORMATEX& format) {
  if (IsValidOutputFormat(format) != S_OK) return;
  GetAudioPortManager().RequestSampleRate(static_cast<int>(format.nSamplesPerSec));
}

HRESULT CVek_dxi::OnPause() {
  // A new rate rebuilds the synth: never under a state being written or applied.
  std::lock_guard<std::recursive_mutex> lock(persist_mutex_);
  StateMayHaveChanged();
  DeliverAudioPortNotifications();
  return S_OK;
}

HRESULT CVek_dxi::Process(LONGLONG, DxiAudioBuffer* input, DxiAudioBuffer* outputs,
                          int output_count, LONGLONG synth_position,
                          std::vector<DxiQueuedEvent>& active_events) {
  if (!input) return S_FALSE;
  CMidiInputPortManager& midi = GetMidiInputPortManager();
  CMidiInputPort* port = midi.GetOpenPortCount() > 0 ? midi.GetPort(0) : nullptr;
  if (!port) return S_FALSE;
  PortSink sink(port);
  if (dxi_convert_events(active_events, synth_position, input->frames, sink) != kDxiOk) {
    return E_UNEXPECTED;
  }
  auto* output_port = dynamic_cast<CDirectXAudioOutputPort*>(GetAudioPortManager().GetOutputPort());
  // Only the first output carries the instrument; the others stay silent.
  if (output_port && output_count > 0) dxi_render_output(*output_port, input, &outputs[0]);
  return S_OK;
}

bool CVek_dxi::PostMidiPortNotify(const MidiPortNotify& notify) {
  if (notify.type != kMidiNotifyProgramChange) return true;  // not kept
  // A change the full queue refuses is lost, and the MIDI after it does not wait for it.
  return notifications_.Push(notify);
}

void CVek_dxi::OnProgramChange(int channel, int program) {
  StateMayHaveChanged();
  Vek::OnProgramChange(channel, program);
}

void CVek_dxi::OnTimer() {
  // A program change waits for the next turn while a state is written or applied.
  std::unique_lock<std::recursive_mutex> lock(persist_mutex_, std::try_to_lock);
  if (lock.owns_lock()) ApplyProgramChanges(notifications_);
  StateMayHaveChanged();
}

CPortFactory* CVek_dxi::CreatePortFactory() { return new CDirectXPortFactory(); }

VekParameterSet* CVek_dxi::CreateParameterSet() { return new VekParameterSetDXi(); }

void CVek_dxi::SeedDocument(SynthDocument* document) {
  if (document) document->SetSynthSeed(seed_);
}

bool CVek_dxi::WriteStateBlob(KivCompressedBuffer& buffer) {
  return GetStateChunk(buffer, false) && buffer.PackedData() && buffer.PackedSize() > 0;
}

bool CVek_dxi::StateForSave() {
  const bool fresh = state_kept_ && kept_thread_ == GetCurrentThreadId() &&
                     kept_epoch_ == state_epoch_.load();
  state_kept_ = false;
  return fresh || WriteStateBlob(kept_state_);
}

HRESULT CVek_dxi::GetSaveSize(DWORD* size) {
  if (!size) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(persist_mutex_);
  // The epoch before the build: a change while it runs leaves the kept state stale.
  const uint32_t epoch = state_epoch_.load();
  state_kept_ = false;
  if (!WriteStateBlob(kept_state_)) return E_FAIL;
  state_kept_ = true;
  kept_thread_ = GetCurrentThreadId();
  kept_epoch_ = epoch;
  *size = static_cast<DWORD>(kept_state_.PackedSize()) + sizeof(DWORD);
  return S_OK;
}

HRESULT CVek_dxi::Save(IStream* stream) {
  if (!stream) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(persist_mutex_);
  if (!StateForSave()) return E_FAIL;
  const DWORD length = static_cast<DWORD>(kept_state_.PackedSize());
  const bool written = WriteExactly(stream, &length, sizeof length) &&
                       WriteExactly(stream, kept_state_.PackedData(), length);
  kept_state_.Clear();
  return written ? S_OK : E_FAIL;
}

HRESULT CVek_dxi::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(persist_mutex_);
  StateMayHaveChanged();
  state_kept_ = false;
  DWORD length = 0;
  if (!ReadExactly(stream, &length, sizeof length)) return E_FAIL;
  // The length is the stream's word: no more than the stream holds, no more than a state can be.
  ULONGLONG left = 0;
  if (length == 0 || length > kMaxStateBytes) return E_FAIL;
  if (BytesLeft(stream, &left) && length > left) return E_FAIL;
  std::unique_ptr<uint8_t[]> blob(new (std::nothrow) uint8_t[length]);
  if (!blob) return E_OUTOFMEMORY;
  if (!ReadExactly(stream, blob.get(), length)) return E_FAIL;
  // Compressed or plain state text; a blob that does not read whole changes nothing.
  SetStateChunk(blob.get(), static_cast<int>(length));
  return S_OK;
}
