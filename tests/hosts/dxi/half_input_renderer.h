#pragma once
// The application's render callback for the DirectX output port's tests: renders what the
// host's input holds, halved, read through the port's input source, so a test sees both the
// input and the output side of a block. Counts its calls.

#include <cstdint>

#include "hosts/dxi/ports/directx_audio_output_port.h"

struct HalfInputRenderer {
  CDirectXAudioOutputPort* port = nullptr;
  int calls = 0;

  // Hands the port this renderer as its callback.
  void Attach(CDirectXAudioOutputPort* output_port) {
    port = output_port;
    port->Init(0, nullptr, nullptr, &HalfInputRenderer::Render, this, nullptr);
  }

  static int Render(intptr_t, int frames, float** outputs, void* user) {
    HalfInputRenderer* self = static_cast<HalfInputRenderer*>(user);
    ++self->calls;
    AudioInSource* source = self->port->GetAudioInSource();
    const float* position = source->Start();
    for (int i = 0; i < frames; ++i) {
      source->ReadFrame(position, &outputs[0][i], &outputs[1][i]);
      outputs[0][i] *= 0.5f;
      outputs[1][i] *= 0.5f;
    }
    return 0;
  }
};
