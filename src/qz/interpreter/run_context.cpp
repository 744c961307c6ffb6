/*
 * Swaps the current run context for a fresh one and back, hiding the procedure stack along with
 * it. Saved contexts form a stack, so each push needs its own pop, which NestedRunContext sees to.
 * The rest are small helpers for random numbers, list separators and messages.
 */
#include "qz/interpreter/run_context.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "qz/base/message_box.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/hooks.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr unsigned kRandomMask = 0x7FFF;

struct SavedContext {
  RunContext context;
  size_t hiddenFrames;
};

struct {
  RunContext current;
  std::vector<SavedContext> saved;
} contexts;

// Makes `next` the current context, with the report frame carried over, and answers the former.
RunContext Switch_To(RunContext next) {
  // Done on popping too, so a report frame set or cleared in the nested context is what the outer
  // one sees afterwards.
  next.reportFrame = contexts.current.reportFrame;
  return std::exchange(contexts.current, std::move(next));
}

}  // namespace

RunContext& Run_Context() { return contexts.current; }

void Push_Run_Context() { contexts.saved.push_back({Switch_To({}), Hide_Frames()}); }

// With two contexts pushed, successive calls answer 1, 0 and then -1.
int Pop_Run_Context() {
  if (contexts.saved.empty()) return -1;
  Switch_To(std::move(contexts.saved.back().context));
  Show_Frames(contexts.saved.back().hiddenFrames);
  contexts.saved.pop_back();
  return static_cast<int>(contexts.saved.size());
}

void Reset_Run_Context() { contexts = {}; }

void Flag_Report_Frame() {
  if (contexts.current.reportFrame != nullptr) contexts.current.reportFrame->marked = true;
  // Counted even without a frame, and only in the current context, whereas the mark is on the
  // shared frame and outlasts a pop.
  ++contexts.current.markedReportFrames;
}

int Random_Below(int n) {
  static std::mt19937 generator(static_cast<uint32_t>(std::time(nullptr)));
  if (n < 0) return 0;
  // The limit itself can come out: n = 5 gives a remainder by 6, so 0 to 5. Adding 1 as unsigned
  // keeps the greatest int from overflowing.
  return static_cast<int>((generator() & kRandomMask) % (static_cast<unsigned>(n) + 1));
}

size_t Count_To_Separator(std::string_view text) {
  // Without a separator, find answers npos, and the minimum turns that into the whole length.
  return std::min(text.find(Program_Header().separator), text.size());
}

bool Skip_Separator(std::string_view& cursor) {
  if (!cursor.starts_with(Program_Header().separator)) return false;
  cursor.remove_prefix(1);
  return true;
}

void Put_Separator(std::string& text) { text += Program_Header().separator; }

MessageLines& Message_Lines() {
  static MessageLines lines;
  return lines;
}

void Show_Tip_Text(std::string_view text) {
  if (const auto& showTip = Window_Hooks().showTip) {
    showTip(text);
  } else {
    Present_On_Standard_Error({.text = text, .icon = BoxIcon::Information});
  }
}

}  // namespace kiv
