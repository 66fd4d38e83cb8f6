/*
 * Renders one host block at a time. Render notes the host's buffer and its size, settles the
 * sample format, has the base port fill left_ and right_, and passes them to ConvertOutput, which
 * writes the interleaved result. ConvertOutput works on the buffer noted by the latest Render, so
 * it writes nothing before the first one.
 */
#include "hosts/dxi/ports/directx_audio_output_port.h"

#include <algorithm>

#include "hosts/dxi/ports/dxi_sample_conversion.h"
#include "kiv/core/kiv_fpu_guard.h"

int dxi_sample_format_of(const DxiWaveFormat& format) {
  // The port writes stereo frames: another channel count would be written at the wrong pace.
  if (format.channels != 2) return 0;
  if (format.format_tag == 1) {
    switch (format.bits_per_sample) {
      case 16:
        return kAudioFormatInt16;
      case 24:
        return kAudioFormatInt24;
      case 32:
        return kAudioFormatInt32;
      default:
        return 0;
    }
  }
  if (format.format_tag == 3 && format.bits_per_sample == 32) return kAudioFormatFloat32;
  return 0;
}

void CDirectXAudioPortProperties::SetFormat(int format) {
  // A frame size of 0 marks an unknown id, which leaves the current format in place.
  if (dxi_frame_bytes(format) > 0) format_.store(format, std::memory_order_relaxed);
}

bool CDirectXAudioOutputPort::ApplyBufferSize(int frames) {
  // The new value is stored before the request is acknowledged.
  properties_.SetBufferSize(frames);
  return AcknowledgeRequest();
}

bool CDirectXAudioOutputPort::ApplySampleRate(int hz) {
  properties_.SetSampleRate(hz);
  return AcknowledgeRequest();
}

int CDirectXAudioOutputPort::GetFrameBytes() const {
  return dxi_frame_bytes(properties_.GetFormat());
}

bool CDirectXAudioOutputPort::Render(const float* input, void* host_data, size_t host_bytes,
                                     int frames, const DxiWaveFormat* announced) {
  if (input) {
    // The samples are interleaved, so the right channel starts one float after the left. Without
    // input both pointers are cleared, or the engine would read the previous block's memory.
    source_.SetChannels(input, input + 1);
  } else {
    source_.SetChannels(nullptr, nullptr);
  }
  host_data_ = static_cast<uint8_t*>(host_data);
  host_bytes_ = host_data ? host_bytes : 0;
  // left_ and right_ hold kMaxFrames samples each; a longer block would run past them.
  if (!host_data_ || frames <= 0 || frames > kMaxFrames) return false;
  if (announced) {
    const int format = dxi_sample_format_of(*announced);
    if (format == 0) return false;
    // The announced format stays in force for later blocks that announce none.
    properties_.SetFormat(format);
  }
  KivFpuGuard engine_mode;
  float* outputs[2] = {left_, right_};
  if (CAudioPort::Render(0, frames, outputs) < 0) {
    // Nothing renders without the application's callback: the block is silence, not whatever
    // the buffers held from the last one.
    std::fill_n(left_, frames, 0.0f);
    std::fill_n(right_, frames, 0.0f);
  }
  return ConvertOutput(left_, right_, frames);
}

bool CDirectXAudioOutputPort::ConvertOutput(const float* left, const float* right, int frames) {
  const int format = properties_.GetFormat();
  const int frame_bytes = dxi_frame_bytes(format);
  if (!host_data_ || frame_bytes == 0) return false;
  // The host's sample may be smaller than the block in the format it announced.
  frames = static_cast<int>(std::min<size_t>(frames, host_bytes_ / frame_bytes));
  // Each converter declines a format that is not its own without writing, so exactly one of them
  // fills the buffer.
  return convert_float_stereo_to_int16_dxi(format, left, right, frames, host_data_) ||
         convert_float_stereo_to_int_dxi(format, left, right, frames, host_data_) ||
         convert_float_stereo_to_float_dxi(format, left, right, frames, host_data_);
}
