/*
 * Helpers for choosing the language, wording errors, checking sheet names and files, and finding
 * the office suite. They keep no state of their own, apart from the language that
 * Read_Bridge_Language sets for later localized texts. File checks answer with a WinError, which
 * System_Error_Text can turn into words.
 */
#include "xlauto/bridge/bridge_support.h"

#include <unistd.h>

#include <cstring>

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "rz/export_queue/format/queue_record.h"

namespace kiv::xlauto {
namespace {

constexpr std::chrono::minutes kBoxLifetime{5};

}  // namespace

void Read_Bridge_Language(ThirdLanguage third) {
  // Text that is not a number reads as 0, so it means Spanish, as does an unset variable.
  const int number = std::atoi(Get_Env(kXlLanguageVariable).value_or("0").c_str());
  if (number == 0) return Set_Language(Language::Spanish);
  const bool portuguese = number != 1 && third == ThirdLanguage::Portuguese;
  Set_Language(portuguese ? Language::Portuguese : Language::English);
}

std::string System_Error_Text(WinError error) {
  // Searches backwards from the error to a system number that maps to it; where several do, the
  // lowest gives the description. GeneralFailure is kept out and gets the numbered text.
  for (int number = 1; number <= EHWPOISON; ++number) {
    const char* description = strerrordesc_np(number);
    if (description != nullptr && Win_Error(number) == error && error != WinError::GeneralFailure) {
      return description;
    }
  }
  return Localized_Format({"Error desconocido {}", "Unknown error {}", "Error desconocido {}"},
                          Number_Of(error));
}

void Show_Error_Box(std::string_view title, std::string_view text) {
  notices::Tell_For(kBoxLifetime, title, text, BoxIcon::Error);
}

bool Is_Sheet_Name_Char(char c) {
  static const std::string others = " áéíóúñÑêçàãâõô!$%()-_=+{};:'\",<.>|&@#üÜ~ÁÉÍÓÚ"_ansi;
  return Is_Letter(c) || others.find(c) != std::string::npos;
}

std::vector<std::string> Split_Sheet_List(std::string_view list) {
  // Starting with one part makes an empty list yield one empty part, and "a;;b" three.
  std::vector<std::string> parts(1);
  for (const char c : list) {
    if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool Has_Extension(const fs::path& path, std::string_view extension) {
  const std::string actual = path.extension();
  // A prefix is enough: ".xls" also accepts ".xlsx" and ".XLSM", but not the mixed ".Xls".
  return actual.starts_with(extension) || actual.starts_with(Upper_Copy(extension));
}

WinError Obstacle_To_Replacing(const fs::path& path) {
  std::error_code ignored;
  if (!fs::exists(path, ignored)) return WinError::None;
  // The directory must be writable too, since replacing a file changes its entry there. Making the
  // path absolute first gives a bare file name a parent to test.
  const bool replaceable = fs::is_regular_file(path, ignored) && access(path.c_str(), W_OK) == 0 &&
                           access(fs::absolute(path, ignored).parent_path().c_str(), W_OK) == 0;
  return replaceable ? WinError::None : WinError::AccessDenied;
}

std::optional<fs::path> Find_Office_Suite() {
  for (const std::string_view candidate : {"soffice", "/usr/lib/libreoffice/program/soffice",
                                           "/usr/lib64/libreoffice/program/soffice"}) {
    if (const auto program = Find_Program(candidate)) {
      std::error_code ignored;
      return fs::canonical(*program, ignored);
    }
  }
  return std::nullopt;
}

}  // namespace kiv::xlauto
