// The sample desk with its feed, started as `make run` starts them, on a private X desktop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv::test {

class SampleDesk {
 public:
  // Returns once the main window is up. The environment is added to the session's. The port is
  // the desk's, a free one unless it is given.
  explicit SampleDesk(std::vector<std::string> environment = {}, uint16_t port = 0);
  // A second desk on the same folder, as a second `make run` beside the first, on a desktop of
  // its own.
  SampleDesk(const SampleDesk& neighbour, std::vector<std::string> environment);

  const XDesktop& Desktop() const { return desktop_; }
  const fs::path& Directory() const { return folder_->Directory(); }
  // Runs other programs over the desk's files.
  Installation& Folder() const { return *folder_; }
  const std::string& Port() const { return port_; }

  // Types into the window with this title once it has the focus.
  void TypeInto(const std::string& title, std::vector<std::string> keys) const;
  bool HasWindow(const std::string& title) const { return !desktop_.FindWindow(title).empty(); }
  // True while a process of the feed that this desk started runs.
  bool FeedRuns() const;
  // The desk's own process, not the feed's; 0 when it is gone.
  pid_t DeskProcess() const;
  Outcome Finish() { return session_.Finish(); }

 private:
  std::shared_ptr<Installation> folder_;
  XDesktop desktop_;
  std::string port_;
  Child session_;
};

// A process that has this word among its arguments; 0 when none has.
pid_t Process_With(const std::string& argument);

// The trades in the desk's file, as the next program to open it finds them: one line for each,
// the fields named joined by blanks, such as {"numero", "cliente"} for "1 MESA UNO".
std::vector<std::string> Booked_Trades(const SampleDesk& desk,
                                       const std::vector<std::string>& fields);

// The part of a picture between these fractions of its width and height.
XDesktop::Picture Part_Of(const XDesktop::Picture& picture, double left, double top, double right,
                          double bottom);

// Saved as NAME.png in the folder that KIV_SCREENSHOTS names, when that is set, to be looked at.
void Keep_Picture(const XDesktop::Picture& picture, const std::string& name);

}  // namespace kiv::test
