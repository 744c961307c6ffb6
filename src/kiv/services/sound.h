// Sound files and tones. GUI thread only.
#pragma once

#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// Lets SONIDO work.
void Install_Sound();

// Starts a WAV file of the media directory, over whatever is sounding. A file is read only once,
// and a changed file goes on sounding as it was. Each play has a voice of its own. Without a sound
// device at the first play, the buffers taken in turn are tried, which find none either, and
// nothing sounds for the rest of the process. None once it sounds; SoundNotWave for a file that is
// not a WAV sound, else SoundNotPlayed, also under QZNOSOUND.
RuntimeError Play_Sound(std::string_view name);

// Returns when the tone has ended. Without a duration or a sound device, it rings the bell.
void Beep_Tone(int frequency, int milliseconds);

}  // namespace kiv
