// A workbook in memory, and the application around it. Refusals throw AutomationError.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "xlauto/workbook/worksheet.h"

namespace kiv::xlauto {

// It begins with one sheet. Sheets stay where they are for as long as it lives.
class Workbook {
 public:
  Workbook() { AddSheet(); }

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  void AddSheet();
  Worksheet& Sheet(int number);  // from 1

  // A sheet that still has this as its default name gets another.
  void Rename(Worksheet& sheet, std::string_view name);

  // As .xlsx, which a name without an extension gets. A failure keeps the file that was there.
  void SaveAs(fs::path path);
  const std::optional<fs::path>& SavedPath() const { return savedPath_; }

 private:
  Worksheet* Find(std::string_view name);
  std::string UnusedDefaultName();

  std::deque<Worksheet> sheets_;
  std::optional<fs::path> savedPath_;
};

// It has no window: what a user would have watched is handed to the desktop in the end.
class Application {
 public:
  // 16, or the setting QZ_EXCEL_VERSION. Nothing when that is 0, which stands for "not installed".
  static std::optional<int> Installed_Version();

  // The international dialling code of the country whose function names formulas must use. It is
  // fixed at 1: a saved workbook stores its formulas with the file format's own English function
  // names, and whichever spreadsheet program opens it shows them in its user's language. A Spanish
  // name such as SUMA would be stored as an unknown function, so the renaming for 34 never runs.
  int CountryCode() const { return 1; }

  void SetVisible(bool visible) { visible_ = visible; }

  Workbook& AddWorkbook() { return workbooks_.emplace_back(); }
  void CloseWorkbooks() { workbooks_.clear(); }

  // When visible, opens each workbook on the desktop: its saved file, or else a new temporary one.
  // The viewer's own output goes to the descriptor `viewerOutput`, which is only borrowed.
  void LeaveToUser(int viewerOutput);

  // A temporary workbook stays for as long as the viewer may need it. When this goes, one that
  // never reached a viewer goes with it, and one that did goes once the viewer lets go of it (or
  // a minute passes and no viewer has taken it). The next bridge removes any that were left so,
  // once their own bridge has ended and no viewer holds them.
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

 private:
  std::deque<Workbook> workbooks_;
  bool visible_ = false;
  std::vector<fs::path> unviewed_;
  std::vector<fs::path> viewed_;
};

// Removes the temporary workbooks of bridges that have ended, unless a viewer still holds them.
void Sweep_Left_Workbooks();

}  // namespace kiv::xlauto
