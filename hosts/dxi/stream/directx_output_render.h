#pragma once
// Renders a block of the DirectX output port into the host's media samples: the input sample is
// the engine's audio input (none when it is flagged silent), the output sample takes the block
// in its connection's format or in the one it announces itself.

#include "hosts/dxi/ports/directx_audio_output_port.h"
#include "hosts/dxi/stream/dxi_audio_buffer.h"

// Answers whether the block was rendered (a buffer left silent answers false).
bool dxi_render_output(CDirectXAudioOutputPort& port, DxiAudioBuffer* input,
                       DxiAudioBuffer* output);
