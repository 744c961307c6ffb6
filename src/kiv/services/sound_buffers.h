// The buffers that a sound file is played from when each file has a few of its own, taken in turn,
// so that a repeated sound may overlap itself a little without ever piling up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kiv/services/wave_file.h"

namespace kiv {

inline constexpr size_t kBuffersPerSound = 3;
// Silence after the samples, so that a device that stops a little early cuts none of them.
inline constexpr size_t kSilencePadBytes = 2000;

class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  virtual bool IsPlaying() const = 0;
  // Stops it, and takes it back to its first sample.
  virtual void Rewind() = 0;
  // From where it stands, once. False when the device refused.
  virtual bool Start() = 0;
};

class BufferRing {
 public:
  explicit BufferRing(std::vector<std::unique_ptr<SoundBuffer>> buffers);

  // The buffer whose turn it is, unless it still sounds: then the one after it, cut short when it
  // still sounds too. A single buffer that sounds is left to end. True once one sounds.
  bool Play();

  size_t Next() const { return next_; }

 private:
  std::vector<std::unique_ptr<SoundBuffer>> buffers_;
  size_t next_ = 0;
};

// The samples and, after them, at least kSilencePadBytes of silence in whole frames: the middle
// value for unsigned 8-bit samples, zero for the others.
std::string Padded_Samples(const Wave& wave);

}  // namespace kiv
