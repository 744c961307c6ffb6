#include "support/servers/x_desktop.h"

#include <stdexcept>

namespace kiv::test {
namespace {

std::string First_Line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// The server picks a free display number and writes it when it is ready.
XDesktop::XDesktop()
    : server_({.program = "Xvfb",
               .arguments = {"-displayfd", "1", "-screen", "0", "1280x800x24", "-noreset"}}) {
  if (!Wait_Until([this] { return server_.Output().ends_with('\n'); })) {
    throw std::runtime_error("Xvfb did not start: " + server_.Errors());
  }
  setting_ = "DISPLAY=:" + First_Line(server_.Output());
  windowManager_.emplace(Command{.program = "openbox",
                                 .arguments = {"--sm-disable", "--startup", "echo ready"},
                                 .environment = {setting_}});
  if (!Wait_Until([this] { return windowManager_->Output().find("ready") != std::string::npos; })) {
    throw std::runtime_error("openbox did not start: " + windowManager_->Errors());
  }
}

std::string XDesktop::Run(const std::string& program, std::vector<std::string> arguments) const {
  return Run_Command(
             {.program = program, .arguments = std::move(arguments), .environment = {setting_}})
      .output;
}

std::string XDesktop::FindWindow(const std::string& title) const {
  return First_Line(Run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
}

std::string XDesktop::AwaitWindow(const std::string& title) const {
  std::string id;
  if (!Wait_Until([&] { return !(id = FindWindow(title)).empty(); })) {
    throw std::runtime_error("no window is titled " + title);
  }
  return id;
}

std::string XDesktop::ActiveWindow() const {
  return First_Line(Run("xdotool", {"getactivewindow"}));
}

}  // namespace kiv::test
