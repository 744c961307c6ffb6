// The office suite's process, and the connection to it.
#pragma once

#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/frame/XDesktop.hpp>

#include <vector>

#include "platform/process.h"
#include "qzcalc/uno_support.h"

namespace kiv::qzcalc {

// A visible suite is the user's own, and may be running already. A hidden one has a profile of its
// own, so that ending it touches none of the user's documents, and its pipes go when it ends, even
// when it is killed; those of one that was killed with its bridge go at the next start.
class OfficeSuite {
 public:
  ~OfficeSuite() { Terminate(); }

  // It listens on a pipe whose name is new for each export.
  WinError Launch(const fs::path& program, bool visible);
  // Prepares this process's side. Throws StartFailure or an office exception.
  void Connect(const fs::path& program);
  // Waits while the suite is starting. Throws as Connect does.
  Reference<css::frame::XDesktop> Desktop();

  // Only a hidden one.
  void Terminate();

 private:
  Reference<css::uno::XInterface> Resolve();

  Process launcher_;
  std::string pipeName_;
  std::string connection_;
  fs::path privateProfile_;
  // A hidden suite's, which it leaves behind when it dies.
  std::vector<fs::path> pipes_;
  Reference<css::bridge::XUnoUrlResolver> resolver_;
  Reference<css::frame::XDesktop> desktop_;
};

}  // namespace kiv::qzcalc
