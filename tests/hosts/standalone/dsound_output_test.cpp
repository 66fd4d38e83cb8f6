// The DirectSound output on Wine's DirectSound over a null ALSA device (the test runs with a
// HOME whose .asoundrc makes the null device the default): a real device listed, measured,
// opened and played; its latency dialog driven through the modal hook; and a DirectSound that
// fails at each step, which leaves the port closed with no timer running and lets the port
// manager fall back to the silent output.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <dsound.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include "hosts/standalone/ports/dsound/dsound_audio_output_port.h"
#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"
#include "hosts/standalone/ports/dsound/dsound_latency_dialog_ids.h"
#include "hosts/standalone/ports/port_system.h"
#include "hosts/standalone/ports/standalone_port_factory.h"
#include "kiv/services/audio_port_mgr_registry.h"
#include "kiv/services/kiv_names.h"
#include "tests/support/registry_cleanup.h"
#include "tests/support/scripted_interaction.h"
#include "vek/audio_port_manager/audio_port_manager.h"

namespace {

class PortRegistry : public DSoundAudioPortRegistry, public AudioPortMgrRegistry {
 public:
  PortRegistry() : product_("LyrantTest" + kiv_make_uuid_prefix().substr(1, 8)) {
    Init("Lyrant", product_, "1.0", "", "", ".lxf", "lyrant-exchange-file");
  }
  ~PortRegistry() override { remove_test_product_keys(product_); }

 private:
  std::string product_;
};

// A 440 Hz tone at half scale, with the block sizes the port asked for.
struct Tone {
  std::atomic<long> calls{0};
  std::atomic<int> last_frames{0};
  double phase = 0.0;

  static int Render(intptr_t, int frames, float** outputs, void* user) {
    auto* tone = static_cast<Tone*>(user);
    for (int i = 0; i < frames; ++i) {
      outputs[0][i] = outputs[1][i] = static_cast<float>(0.5 * std::sin(tone->phase));
      tone->phase += 2.0 * 3.14159265358979 * 440.0 / 44100.0;
    }
    tone->last_frames.store(frames);
    tone->calls.fetch_add(1);
    return 1;
  }
};

// Waits for the port to have filled `blocks` more blocks (the device plays in real time).
void PlayBlocks(const CDSoundAudioOutputPort& port, long blocks) {
  const long target = port.GetBlockCount() + blocks;
  while (port.GetBlockCount() < target) Sleep(5);
}

// The devices as listed and measured once for the test program.
void ListDevices() {
  if (!CDSoundAudioOutputPort::Devices().empty()) return;
  CDSoundAudioOutputPort probe;
  probe.RefreshDevices();
}

TEST(CDSoundAudioOutputPort, PlaysARealDeviceForSecondsWithoutUnderrun) {
  PortRegistry registry;
  CDSoundAudioOutputPort probe;
  probe.RefreshDevices();
  ASSERT_GE(probe.GetDeviceCount(), 1) << "no DirectSound device: is HOME's .asoundrc there?";
  const DSoundDevice& device = CDSoundAudioOutputPort::Devices().front();
  EXPECT_FALSE(device.name.empty());
  EXPECT_EQ(probe.GetDeviceShortName(0), device.name);
  EXPECT_GT(device.write_distance, 0) << "the measurement saw the cursors move";

  Tone tone;
  CDSoundAudioOutputPort port;
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &Tone::Render, &tone, nullptr));
  EXPECT_TRUE(port.IsTimerRunning());
  const DSoundRing ring = port.GetRing();
  EXPECT_EQ(ring.block_bytes, 1024 * 4);
  EXPECT_EQ(ring.block_count,
            dsound_ring(16, 1024, device.write_distance, device.write_advance).block_count);
  std::printf("device \"%s\": write advance %d bytes, write distance %d bytes; ring %d x %d "
              "frames; latency %d ms\n",
              device.name.c_str(), device.write_advance, device.write_distance, ring.block_count,
              ring.block_bytes / 4, port.GetLatency());
  // Twelve seconds of sound (Wine's null device takes them faster than real time).
  const DWORD begun = GetTickCount();
  PlayBlocks(port, 12 * 44100 / 1024);
  std::printf("12 s of sound in %lu ms\n", static_cast<unsigned long>(GetTickCount() - begun));
  const long underruns = port.GetUnderrunCount();
  EXPECT_EQ(tone.last_frames.load(), 1024);

  port.Close();
  std::printf("largest cursor step while playing: %ld bytes; underruns %ld\n",
              port.GetLargestCursorStep(), underruns);
  EXPECT_EQ(underruns, 0);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.IsTimerRunning());
  const long calls = tone.calls.load();
  Sleep(50);
  EXPECT_EQ(tone.calls.load(), calls) << "nothing renders after Close";
  EXPECT_EQ(port.GetLatency(), -1);
}

// Runs the real dialog procedure on a window of the real template, scripted: the slider moves to
// a position, a rate button and OK are clicked.
struct LatencyScript {
  int position;
  int rate_button;
  int end = 0;
  int shown_samples = 0;

  intptr_t Run(const KivModalDialogRequest& request) {
    HWND dialog = CreateDialogParamA(static_cast<HINSTANCE>(request.module), request.template_name,
                                     static_cast<HWND>(request.owner),
                                     reinterpret_cast<DLGPROC>(request.procedure),
                                     reinterpret_cast<LPARAM>(request.model));
    if (!dialog) return -1;
    HWND slider = GetDlgItem(dialog, IDC_LATENCY_SLIDER);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(slider));
    shown_samples = static_cast<int>(GetDlgItemInt(dialog, IDC_LATENCY_SAMPLES, nullptr, FALSE));
    SendMessageA(GetDlgItem(dialog, rate_button), BM_CLICK, 0, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    DestroyWindow(dialog);
    return IDOK;
  }
};

TEST(CDSoundAudioOutputPort, TheLatencyDialogRestartsThePortWithANewBufferWhilePlaying) {
  PortRegistry registry;
  ScriptedInteraction hook;
  ListDevices();
  ASSERT_FALSE(CDSoundAudioOutputPort::Devices().empty());
  Tone tone;
  CDSoundAudioOutputPort port;
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &Tone::Render, &tone, nullptr));
  PlayBlocks(port, 20);

  LatencyScript script{132, IDC_LATENCY_RATE_48000};
  hook.on_dialog = [&](const KivModalDialogRequest& request) { return script.Run(request); };
  EXPECT_TRUE(port.ShowControlPanel(nullptr));
  EXPECT_EQ(hook.dialogs, 1);
  EXPECT_EQ(script.shown_samples, 512);
  ASSERT_EQ(hook.boxes.size(), 1u) << "the new rate waits for the next start";
  EXPECT_EQ(hook.boxes[0].caption, "Morvane");

  EXPECT_TRUE(port.IsTimerRunning());
  EXPECT_EQ(port.GetRing().block_bytes, 512 * 4);
  EXPECT_EQ(port.GetProperties()->GetSampleRate(), 44100);
  EXPECT_EQ(DSoundAudioPortRegistry::GetSampleRate(), 48000);
  EXPECT_EQ(DSoundAudioPortRegistry::GetBufferSize(), 512);
  std::printf("after the dialog: ring %d x 512 frames; latency %d ms\n", port.GetRing().block_count,
              port.GetLatency());
  // Wine's null device plays about 3.5 times faster than real time, so small blocks meet the
  // machine's scheduling at its worst: the underruns here are reported, not asserted.
  PlayBlocks(port, 3 * 44100 / 512);
  std::printf("512 frames: %ld underruns in 3 s of sound\n", port.GetUnderrunCount());
  EXPECT_EQ(tone.last_frames.load(), 512);

  // A restart asked for by the application (a buffer-size request answered).
  port.RequestBufferSize(256);
  EXPECT_TRUE(port.ApplyBufferSize(256));
  EXPECT_EQ(port.GetRing().block_bytes, 256 * 4);
  PlayBlocks(port, 2 * 44100 / 256);
  std::printf("at 256 frames: ring %d blocks; latency %d ms; underruns %ld\n",
              port.GetRing().block_count, port.GetLatency(), port.GetUnderrunCount());
  port.Close();
}

// DirectSound whose steps fail where the test says: creation itself, or, through a wrapper
// around the real object, the cooperative level or the primary or secondary buffer.
enum class FailAt { Nothing, Create, CooperativeLevel, PrimaryBuffer, SecondaryBuffer };
FailAt g_fail_at = FailAt::Nothing;

class FailingSound final : public IDirectSound {
 public:
  explicit FailingSound(IDirectSound* real) : real_(real) {}
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    return real_->QueryInterface(iid, object);
  }
  ULONG WINAPI AddRef() override { return ++references_; }
  ULONG WINAPI Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      real_->Release();
      delete this;
    }
    return left;
  }
  HRESULT WINAPI CreateSoundBuffer(LPCDSBUFFERDESC description, LPDIRECTSOUNDBUFFER* buffer,
                                   LPUNKNOWN outer) override {
    const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
    if ((primary && g_fail_at == FailAt::PrimaryBuffer) ||
        (!primary && g_fail_at == FailAt::SecondaryBuffer)) {
      return DSERR_OUTOFMEMORY;
    }
    return real_->CreateSoundBuffer(description, buffer, outer);
  }
  HRESULT WINAPI GetCaps(LPDSCAPS caps) override { return real_->GetCaps(caps); }
  HRESULT WINAPI DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                      LPDIRECTSOUNDBUFFER* duplicate) override {
    return real_->DuplicateSoundBuffer(original, duplicate);
  }
  HRESULT WINAPI SetCooperativeLevel(HWND window, DWORD level) override {
    if (g_fail_at == FailAt::CooperativeLevel) return DSERR_INVALIDPARAM;
    return real_->SetCooperativeLevel(window, level);
  }
  HRESULT WINAPI Compact() override { return real_->Compact(); }
  HRESULT WINAPI GetSpeakerConfig(LPDWORD config) override {
    return real_->GetSpeakerConfig(config);
  }
  HRESULT WINAPI SetSpeakerConfig(DWORD config) override {
    return real_->SetSpeakerConfig(config);
  }
  HRESULT WINAPI Initialize(LPCGUID device) override { return real_->Initialize(device); }

 private:
  IDirectSound* real_;
  ULONG references_ = 1;
};

long __stdcall FailingCreate(const GUID* device, IDirectSound** object, IUnknown* outer) {
  if (g_fail_at == FailAt::Create) return DSERR_NODRIVER;
  IDirectSound* real = nullptr;
  const long result = DSoundEntries::System().create(device, &real, outer);
  if (FAILED(result)) return result;
  *object = new FailingSound(real);
  return result;
}

TEST(CDSoundAudioOutputPort, AFailureAtAnyStepLeavesThePortClosedWithNoTimer) {
  PortRegistry registry;
  ListDevices();
  ASSERT_FALSE(CDSoundAudioOutputPort::Devices().empty());
  DSoundEntries failing = DSoundEntries::System();
  failing.create = &FailingCreate;
  for (FailAt step : {FailAt::Create, FailAt::CooperativeLevel, FailAt::PrimaryBuffer,
                      FailAt::SecondaryBuffer, FailAt::Nothing}) {
    g_fail_at = step;
    Tone tone;
    CDSoundAudioOutputPort port(failing);
    const bool opened = port.Init(0, nullptr, nullptr, &Tone::Render, &tone, nullptr);
    EXPECT_EQ(opened, step == FailAt::Nothing) << static_cast<int>(step);
    EXPECT_EQ(port.IsOpen(), opened);
    EXPECT_EQ(port.IsTimerRunning(), opened);
    EXPECT_EQ(port.GetDeviceId(), opened ? 0 : -1);
    if (opened) PlayBlocks(port, 3);
    port.Close();
    EXPECT_FALSE(port.IsTimerRunning());
  }
  g_fail_at = FailAt::Nothing;
  CDSoundAudioOutputPort port;
  EXPECT_FALSE(port.Init(5, nullptr, nullptr, &Tone::Render, nullptr, nullptr))
      << "a device beyond the list";
}

TEST(CDSoundAudioOutputPort, ThePortManagerFallsBackToTheSilentOutputWhenCreationFails) {
  PortRegistry registry;
  ScriptedInteraction boxes;
  DSoundEntries failing = DSoundEntries::System();
  failing.create = &FailingCreate;
  g_fail_at = FailAt::Create;
  DSoundEntries::Override(&failing);
  {
    CStandalonePortFactory factory;
    factory.EnumerateAudioPorts();
    ASSERT_GE(factory.GetAudioOutputPortCount(), 2);
    EXPECT_EQ(factory.GetAudioOutputPortSystemId(0), kAudioSystemDirectSound);
    std::string saved;
    factory.GetAudioOutputPortSavedName(0, saved);
    AudioPortMgrRegistry::SetAudioDefault(saved);
    AudioPortManager manager;
    AudioPortManager::TakeFallbackFlag();
    ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr, &Tone::Render, nullptr));
    EXPECT_TRUE(AudioPortManager::TakeFallbackFlag());
    EXPECT_EQ(manager.GetOutputPortSystemId(manager.GetOutputPortIndex()), kAudioSystemNone);
    manager.CloseAll();
  }
  DSoundEntries::Override(nullptr);
  g_fail_at = FailAt::Nothing;
}

}  // namespace
