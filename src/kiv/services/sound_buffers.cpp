/*
 * Picks the buffer that a repeated sound plays from, and lengthens samples with silence. The ring
 * stays on one buffer until a play finds it still sounding, and moves on only then.
 */
#include "kiv/services/sound_buffers.h"

namespace kiv {
namespace {

constexpr char kUnsignedSilence = '\x80';

size_t Bytes_Per_Sample(Wave::Sample sample) {
  switch (sample) {
    case Wave::Sample::Unsigned8: return 1;
    case Wave::Sample::Signed16: return 2;
    case Wave::Sample::Signed32:
    case Wave::Sample::Float32: return 4;
  }
  return 1;
}

}  // namespace

BufferRing::BufferRing(std::vector<std::unique_ptr<SoundBuffer>> buffers)
    : buffers_(std::move(buffers)) {}

bool BufferRing::Play() {
  if (buffers_.empty()) return false;
  SoundBuffer* buffer = buffers_[next_].get();
  if (buffer->IsPlaying()) {
    if (buffers_.size() == 1) return true;
    next_ = (next_ + 1) % buffers_.size();
    buffer = buffers_[next_].get();
    if (buffer->IsPlaying()) buffer->Rewind();
  }
  return buffer->Start();
}

std::string Padded_Samples(const Wave& wave) {
  const size_t frame = Bytes_Per_Sample(wave.sample) * std::max(wave.channels, 1);
  // Rounded up to whole frames: three channels of 16 bits make frames of 6 bytes, so 2,000 becomes
  // 334 frames, or 2,004 bytes.
  const size_t pad = (kSilencePadBytes + frame - 1) / frame * frame;
  const char silence = wave.sample == Wave::Sample::Unsigned8 ? kUnsignedSilence : '\0';
  return wave.frames + std::string(pad, silence);
}

}  // namespace kiv
