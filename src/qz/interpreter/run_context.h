// The state that a nested piece of work (an event, a received message, a resumed procedure) gets
// afresh, and small services of the running program. Interpreter thread only.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

// The report engine derives its frame record from this.
struct ReportFrame {
  virtual ~ReportFrame() = default;

  bool marked = false;
};

struct RunContext {
  uint16_t windowOperation = 0;  // the phase of the data entry under way, or a window statement's
  uint16_t windowItem = 0;       // 1 while a window statement's object is a field item
  bool pendingBreak = false;     // the window statements'; cleared whenever a run starts or ends

  uint16_t reportDepth = 0;  // above 0 while report output is produced
  uint16_t markedReportFrames = 0;
  std::shared_ptr<ReportFrame> reportFrame;  // carried into nested contexts, and back out
  std::any reportState;                      // the report engine's own; empty in a fresh context
};

// The same object for the whole process; pushing and popping replace its contents.
RunContext& Run_Context();

// The new context also has an empty procedure stack. Popping answers how many contexts remain
// pushed, or -1 when there was none to pop.
void Push_Run_Context();
int Pop_Run_Context();
void Reset_Run_Context();

class NestedRunContext {
 public:
  NestedRunContext() { Push_Run_Context(); }
  ~NestedRunContext() { Pop_Run_Context(); }
  NestedRunContext(const NestedRunContext&) = delete;
  NestedRunContext& operator=(const NestedRunContext&) = delete;
};

void Flag_Report_Frame();

// From 0 to n; the generator has 15 bits. 0 for a negative n.
int Random_Below(int n);

// The program's list separator.
size_t Count_To_Separator(std::string_view text);
bool Skip_Separator(std::string_view& cursor);
void Put_Separator(std::string& text);

struct ScreenPlace {
  int row = 0;
  int column = 0;
};

// Where COMENTARIO has asked for error messages and for comments to appear.
struct MessageLines {
  ScreenPlace error;
  ScreenPlace comment;
};
MessageLines& Message_Lines();

void Show_Tip_Text(std::string_view text);

}  // namespace kiv
