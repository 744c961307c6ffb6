/*
 * Connects colours, fonts and pictures to the interpreter's settings, start-up and shut-down.
 */
#include "kiv/look/install.h"

#include "kiv/look/colour_animation.h"
#include "kiv/look/colour_scheme.h"
#include "kiv/look/image_cache.h"
#include "kiv/look/named_font.h"
#include "kiv/look/skin.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/settings.h"

namespace kiv {

void Install_Colours_And_Fonts() {
  // Runs at once, ahead of the start-up step below, because the scheme's elements copy the system
  // colours while they are read.
  Load_System_Colors();
  On_Skin_Loaded(Load_System_Colors);
  On_Env_Setting("QZCFONT", Disable_Named_Font);

  On_Startup(StartupStep::BeforeStartPhases, [] { Load_Color_Scheme("DEFAULT"); });
  On_Shutdown(ShutdownStep::AfterWindowsClose, StopColorAnimations);
  On_Shutdown(ShutdownStep::AfterProgramFreed, Image_Cache_Clear);
}

}  // namespace kiv
