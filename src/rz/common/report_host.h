// What reports need from the window layer, which fills in every member.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "qz/program/object_def.h"

namespace kiv::rz {

struct ShutdownNotice {
  std::string text;
  std::string caption;
};

struct ReportHost {
  // The VISUALIZAR procedures that come before an item's own part, or those after it.
  std::function<void(const ObjectDef& item, bool after)> runItemProcedures;
  // Empty without a main window.
  std::function<std::string()> mainWindowTitle;
  // Any thread may call. A program without windows never runs the work.
  std::function<void(std::function<void()>)> postToInterpreter;
  // Shows the notices until the user has closed the last of them or `done` holds. False, at once,
  // for a program without windows.
  std::function<bool(const std::vector<ShutdownNotice>&, const std::function<bool()>& done)>
      showNotices;
};

inline ReportHost& Report_Host() {
  static ReportHost host;
  return host;
}

}  // namespace kiv::rz
