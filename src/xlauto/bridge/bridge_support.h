// Small things that both bridges do alike. Texts are Windows-1252.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv::xlauto {

inline constexpr std::string_view kTraceVariable = "QZ_LOG_EXCEL";
inline constexpr std::string_view kDefaultLogName = "qzexcel.log";

enum class ThirdLanguage { Portuguese, English };

// Sets the language from QZ_LANGUAGE: 0 Spanish, 1 English, any other the third, which is English
// for a bridge that has no Portuguese texts.
void Read_Bridge_Language(ThirdLanguage third = ThirdLanguage::Portuguese);

// The description of a system error, for the end of a message.
std::string System_Error_Text(WinError error);

// Closes by itself after five minutes, so that an export that nobody watches does not wait for
// ever. Without a display the text goes to standard error.
void Show_Error_Box(std::string_view title, std::string_view text);

// Whether a sheet's name, or a list of them, may begin with this character. Digits may not.
bool Is_Sheet_Name_Char(char c);

// The parts between ';', the empty ones too.
std::vector<std::string> Split_Sheet_List(std::string_view list);

// Whether the file name's last extension begins with this one, in small letters or in capitals.
bool Has_Extension(const fs::path& path, std::string_view extension);

// Why a new file could not take the place of an existing one. None when there is none.
WinError Obstacle_To_Replacing(const fs::path& path);

// The office suite's executable, behind its links: from PATH or from where it is usually installed.
std::optional<fs::path> Find_Office_Suite();

}  // namespace kiv::xlauto
