/*
 * Runs Xvfb with openbox on it and lets tests look at windows through command-line X clients. The
 * constructor starts the server first, because its display number goes into the environment of
 * openbox and of the later commands. Run is the common path for these commands, and the window
 * searches and geometry queries parse its text. Capture combines the geometry from xwininfo with
 * pixels read straight from the server's screen file.
 */
#include "support/servers/x_desktop.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace kiv::test {
namespace {

// Without a line break find gives npos, and substr then returns the whole text.
std::string First_Line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The server keeps its screen in this file, an X window dump: a header of big-endian words, a
// colour map and then the rows.
struct FrameLayout {
  uint32_t headerSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  // Rows are stepped by this and not by width times pixel size, since a row may end in padding.
  uint32_t bytesPerLine = 0;
  uint32_t colours = 0;
};
constexpr size_t kHeaderWords = 25;
constexpr size_t kColourEntrySize = 12;

// The index counts words, so index 4 starts at byte 16. Bytes 00 00 05 00 give 1280. The cast
// stops a byte of 0x80 or more from being sign-extended over the bits already gathered.
uint32_t Big_Endian_Word(const std::string& bytes, size_t index) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<uint8_t>(bytes[index * 4 + i]);
  return word;
}

FrameLayout Layout_Of(const std::string& frame) {
  // The highest word read below is 19, which ends at byte 80, well inside the 100 bytes checked
  // here.
  if (frame.size() < kHeaderWords * 4) throw std::runtime_error("the screen file is cut short");
  return {.headerSize = Big_Endian_Word(frame, 0),
          .width = Big_Endian_Word(frame, 4),
          .height = Big_Endian_Word(frame, 5),
          .bitsPerPixel = Big_Endian_Word(frame, 11),
          .bytesPerLine = Big_Endian_Word(frame, 12),
          .colours = Big_Endian_Word(frame, 19)};
}

}  // namespace

// The server picks a free display number and writes it when it is ready.
XDesktop::XDesktop()
    : server_({.program = "Xvfb",
               .arguments = {"-displayfd", "1", "-screen", "0", "1280x800x24", "-noreset", "-fbdir",
                             frameFolder_.Path()}}) {
  // The number comes on standard output, as -displayfd 1 asks. Waiting for the line break avoids
  // taking the "1" of "12" for the whole number.
  if (!Wait_Until([this] { return server_.Output().ends_with('\n'); })) {
    throw std::runtime_error("Xvfb did not start: " + server_.Errors());
  }
  setting_ = "DISPLAY=:" + First_Line(server_.Output());
  // openbox runs the startup command once it is up, so "ready" in its output is the sign to go on.
  windowManager_.emplace(Command{.program = "openbox",
                                 .arguments = {"--sm-disable", "--startup", "echo ready"},
                                 .environment = {setting_}});
  if (!Wait_Until([this] { return windowManager_->Output().find("ready") != std::string::npos; })) {
    throw std::runtime_error("openbox did not start: " + windowManager_->Errors());
  }
}

XDesktop::~XDesktop() {
  constexpr std::chrono::seconds kEndLimit{10};
  // The window manager is a client of the server, so it goes first.
  windowManager_.reset();
  server_.End(kEndLimit);
}

std::string XDesktop::Run(const std::string& program, std::vector<std::string> arguments) const {
  const Command command{
      .program = program, .arguments = std::move(arguments), .environment = {setting_}};
  // A search walks every window, and ends with an X error when one goes away under it, as the
  // frame of a box that has just closed does. That says nothing of the windows sought: it looks
  // again, for as long as windows keep going.
  const bool searching =
      program == "xdotool" && !command.arguments.empty() && command.arguments.front() == "search";
  Outcome outcome;
  // Other commands count as done after one run, so a key press or click is not repeated. A search
  // that still fails at the time limit gives its last output.
  Wait_Until([&] {
    outcome = Run_Command(command);
    return !searching || outcome.errors.find("X Error of failed request") == std::string::npos;
  });
  return outcome.output;
}

std::string XDesktop::FindWindow(const std::string& title) const {
  // xdotool takes the name as a regular expression. The anchors keep "Save" from also finding
  // "Save as", and of several matches the first is taken.
  return First_Line(Run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
}

std::string XDesktop::AwaitWindow(const std::string& title, std::chrono::milliseconds limit) const {
  std::string id;
  // The assignment inside the condition keeps the id that ended the wait.
  if (!Wait_Until([&] { return !(id = FindWindow(title)).empty(); }, limit)) {
    throw std::runtime_error("no window is titled " + title);
  }
  return id;
}

std::string XDesktop::ActiveWindow() const {
  return First_Line(Run("xdotool", {"getactivewindow"}));
}

std::string XDesktop::FrameOf(const std::string& window) const {
  constexpr std::string_view kParent = "Parent window id: ";
  const std::string tree = Run("xwininfo", {"-tree", "-id", window});
  const size_t at = tree.find(kParent);
  if (at == tree.npos) throw std::runtime_error("window " + window + " has no frame");
  const std::string rest = tree.substr(at + kParent.size());
  // The id is followed by a blank and the parent's name, so it is cut at the blank.
  return rest.substr(0, rest.find(' '));
}

XDesktop::Picture XDesktop::Capture(const std::string& window) const {
  // Where the window manager put the window, which xdotool tells of its frame.
  std::istringstream lines(Run("xwininfo", {"-id", window}));
  // If xwininfo writes no such lines, these stay 0 and the picture comes out empty.
  int left = 0, top = 0, width = 0, height = 0;
  for (std::string line; std::getline(lines, line);) {
    // The number follows the first colon, and stoi skips the blanks before it.
    const auto value = [&] { return std::stoi(line.substr(line.find(':') + 1)); };
    if (line.find("Absolute upper-left X:") != line.npos) left = value();
    if (line.find("Absolute upper-left Y:") != line.npos) top = value();
    if (line.find("Width:") != line.npos) width = value();
    if (line.find("Height:") != line.npos) height = value();
  }
  const std::string frame = Read_File(frameFolder_ / "Xvfb_screen0");
  const FrameLayout layout = Layout_Of(frame);
  if (layout.bitsPerPixel != 32) throw std::runtime_error("the screen is not of 32-bit pixels");
  // Pixels start after the header and the colour map: a header of 160 bytes and 256 colours give
  // 160 + 256 * 12 = 3232.
  const size_t firstRow = layout.headerSize + size_t{layout.colours} * kColourEntrySize;
  // Cuts off what lies beyond the right and lower edges. On a screen 1280 wide, a window of 200 at
  // 1200 keeps 80. At 1300 the unsigned difference wraps, becomes -20 as an int, and max makes it
  // 0.
  Picture picture{.width = std::max(0, std::min<int>(width, layout.width - left)),
                  .height = std::max(0, std::min<int>(height, layout.height - top))};
  for (int y = top; y < top + picture.height; ++y) {
    for (int x = left; x < left + picture.width; ++x) {
      const size_t at = firstRow + size_t(y) * layout.bytesPerLine + size_t(x) * 4;
      if (at + 4 > frame.size()) throw std::runtime_error("the screen file is cut short");
      uint32_t pixel = 0;
      // The lowest byte comes first in the file, so the loop goes down from the highest: 33 22 11
      // 00 gives 0x112233.
      for (int i = 3; i >= 0; --i) pixel = pixel << 8 | static_cast<uint8_t>(frame[at + i]);
      // The top byte holds no colour, and dropping it keeps it out of comparisons between
      // pictures.
      picture.pixels.push_back(pixel & 0xFFFFFF);
    }
  }
  return picture;
}

}  // namespace kiv::test
