// The settings that the run-time takes from environment variables (docs/settings.md).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct RuntimeSettings {
  int maxErrorRecords = 26;                    // QZ_MX_MEM_ERR
  bool muteTransferErrors = false;             // QZ_ERROR_MUTE
  std::string transferAgentOptions = "yov";    // QZMTA
  int receivedMessageBalance = 0;              // QZ_RM_BALANCE
  std::string reportOutputPlace = "PANTALLA";  // RZ_FASTREPORT
  int firstTransparency = 75;                  // QZ_TRANSPARENT1
  int secondTransparency = 0;                  // QZ_TRANSPARENT2
  bool exportAllowed = true;                   // QZ_EXCEL
  bool editFlag = true;                        // cleared by QZEDIT
  std::optional<int> highlightLapseTime;       // QZ_HL_LAPSE_TIME
  std::optional<double> highlightFlashTime;    // QZ_HL_FLASH_TIME
  bool flashChanges = true;                    // QZ_NO_FLASH, QZFLASHCAMBIOS
  std::array<int, 3> colourRadius{};           // QZRCT_COLOR_RADIUS
  bool showLocalTime = false;                  // QZ_SHOW_LOCAL_TIME
};

RuntimeSettings& Runtime_Settings();

// At start-up, and whenever the program changes a variable.
void Read_Env_Settings();

// For a variable that asks a subsystem to act: QZSKIN, QZUICON, QZCFONT, QZ_QSTL and the QZ_FIX
// family. The variable is removed once applied. Those found at start-up are applied just before
// StartupStep::Appearance, when the system directory and the program are known.
void On_Env_Setting(std::string_view name, std::function<void(std::string_view value)> apply);
void Apply_Deferred_Settings();

// Up to three integers separated by commas; missing ones keep their values.
void Set_Color_Radius(std::string_view text);

// The leading decimal integer; 0 when there is none.
int Setting_Integer(std::string_view text);

// The user library is a folder of images and icons. Answers its program path, or logs a failure,
// answers none and tries again next time.
std::optional<std::string> Load_User_Library();
// Logs nothing, for a caller that can do without it.
bool Has_User_Library();
void Free_User_Library();

}  // namespace kiv
