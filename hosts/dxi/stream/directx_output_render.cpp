#include "hosts/dxi/stream/directx_output_render.h"

#include <mmreg.h>
#include <uuids.h>

#include "hosts/dxi/base/media_type.h"

namespace {

// The wave format a sample announces for itself; false when it announces none or another kind
// of format (which changes nothing).
bool announced_format(IMediaSample* sample, DxiWaveFormat* format) {
  AM_MEDIA_TYPE* type = nullptr;
  if (sample->GetMediaType(&type) != S_OK || !type) return false;
  const bool wave = IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) && type->pbFormat &&
                    type->cbFormat >= sizeof(PCMWAVEFORMAT);
  if (wave) {
    const WAVEFORMATEX* wave_format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    *format = DxiWaveFormat{wave_format->wFormatTag, wave_format->nChannels,
                            static_cast<uint32_t>(wave_format->nSamplesPerSec),
                            wave_format->nBlockAlign, wave_format->wBitsPerSample};
  }
  DeleteMediaType(type);
  return wave;
}

}  // namespace

bool dxi_render_output(CDirectXAudioOutputPort& port, DxiAudioBuffer* input,
                       DxiAudioBuffer* output) {
  if (!output) return false;
  // Input the host flagged silent is no input, whatever its sample holds.
  const float* input_data = nullptr;
  if (input && input->sample && !input->zero) {
    input_data = reinterpret_cast<const float*>(input->GetPointer());
  }
  BYTE* host_data = output->GetPointer();
  if (!host_data) return false;
  DxiWaveFormat format{};
  const bool announced = announced_format(output->sample, &format);
  return port.Render(input_data, host_data, output->Capacity(), output->frames,
                     announced ? &format : nullptr);
}
