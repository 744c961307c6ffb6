#include "xlauto/workbook/workbook.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/env.h"
#include "xlauto/workbook/xlsx_file.h"

namespace kiv::xlauto {
namespace {

constexpr int kUsualVersion = 16;
constexpr size_t kLongestSheetName = 31;
constexpr std::string_view kExtension = ".xlsx";

bool Is_Valid_Sheet_Name(std::string_view name) {
  const auto isForbidden = [](unsigned char c) {
    return c < ' ' || std::string_view("[]:*?/\\").find(static_cast<char>(c)) != std::string::npos;
  };
  return !name.empty() && name.size() <= kLongestSheetName && name.front() != '\'' &&
         name.back() != '\'' && std::ranges::none_of(name, isForbidden);
}

// Readable by its user alone.
fs::path New_Temporary_File() {
  std::string path = (Temporary_Directory() / "export-XXXXXX").string().append(kExtension);
  if (!Descriptor(mkstemps(path.data(), kExtension.size())).IsOpen()) {
    throw AutomationError{"No temporary file can be made"};
  }
  return path;
}

}  // namespace

void Workbook::AddSheet() {
  std::string name = UnusedDefaultName();
  sheets_.emplace_back().name_ = std::move(name);
}

Worksheet& Workbook::Sheet(int number) {
  if (number < 1 || number > SheetCount()) {
    throw AutomationError{fmt::format("There is no sheet {}", number)};
  }
  return sheets_[number - 1];
}

void Workbook::Rename(Worksheet& sheet, std::string_view name) {
  if (!Is_Valid_Sheet_Name(name)) {
    throw AutomationError{fmt::format("<{}> is not a name for a sheet", name)};
  }
  if (Worksheet* holder = Find(name); holder != nullptr && holder != &sheet) {
    if (!holder->hasDefaultName_) throw AutomationError{fmt::format("<{}> is taken", name)};
    holder->name_ = UnusedDefaultName();
  }
  sheet.name_ = name;
  sheet.hasDefaultName_ = false;
}

void Workbook::SaveAs(fs::path path) {
  if (!path.has_extension()) path += kExtension;
  Write_Xlsx_File(sheets_, path);
  savedPath_ = std::move(path);
}

Worksheet* Workbook::Find(std::string_view name) {
  const auto found = std::ranges::find_if(
      sheets_, [&](const Worksheet& sheet) { return Equal_Ignoring_Case(sheet.Name(), name); });
  return found == sheets_.end() ? nullptr : &*found;
}

std::string Workbook::UnusedDefaultName() {
  for (int number = 1;; ++number) {
    std::string name = fmt::format("Sheet{}", number);
    if (Find(name) == nullptr) return name;
  }
}

std::optional<int> Application::Installed_Version() {
  const std::optional<std::string> setting = Get_Env("QZ_EXCEL_VERSION");
  const int version = setting ? std::atoi(setting->c_str()) : kUsualVersion;
  return version == 0 ? std::nullopt : std::optional(version);
}

void Application::LeaveToUser() {
  if (!visible_) return;
  for (Workbook& workbook : workbooks_) {
    if (!workbook.SavedPath()) workbook.SaveAs(New_Temporary_File());
    const std::string path = From_Utf8(workbook.SavedPath()->native());
    if (Failed(Open_With_Desktop(path))) {
      throw AutomationError{fmt::format("No program opens the workbook <{}>", path)};
    }
  }
}

}  // namespace kiv::xlauto
