// Sound files and tones. GUI thread only.
#pragma once

#include <string_view>

namespace kiv {

// Lets SONIDO work.
void Install_Sound();

// Starts a WAV file of the media directory, over whatever is sounding. A file is read only once.
// False when it is not playable, there is no sound device, or QZNOSOUND is set.
bool Play_Sound(std::string_view name);

// Returns when the tone has ended. Without a duration or a sound device, it rings the bell.
void Beep_Tone(int frequency, int milliseconds);

}  // namespace kiv
