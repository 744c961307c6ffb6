// Display effects, as controls use them. The effects engine fills in the hooks from its Install
// function; without it no effect runs. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kiv/forms/control.h"
#include "kiv/look/image_cache.h"

namespace kiv {

// The cell of a grid on which an effect plays.
struct EffectCell {
  int column = 0;   // of a statement's effect: the part of the target that is being told
  int64_t row = 0;  // a record's number, or the negative row of a heading or a footer
  FileNumber file = 0;
  ViewNumber view = 0;
};

// The payload of VWM_EFECTO_APPLY, VWM_EFECTO_STEP and VWM_EFECTO_END_IMAGES is a RunningEffectPtr.
class RunningEffect {
 public:
  virtual ~RunningEffect() = default;

  // It blinks the control's own colours, or gives others.
  virtual bool HasColourMode() const = 0;
  virtual EffectColours Colours() const = 0;
  // Null unless it has a list of images.
  virtual CachedImage CurrentImage() const = 0;
  // A control calls this for each VWM_EFECTO_STEP.
  virtual void StepHandled() = 0;

  virtual EffectCell Cell() const { return {}; }
  // Puts back the program's values that were saved with it. False when it holds none.
  virtual bool RestorePersistents() { return false; }
};

using RunningEffectPtr = std::shared_ptr<RunningEffect>;

// Some effects play only when they are asked for again, not when their control first shows.
enum class EffectStart { First, Again };

struct EffectHooks {
  // Whether the condition of an item's EFECTO attribute holds; none when it has no such attribute.
  std::function<std::optional<bool>(const CodeRef& effects)> conditionHolds;
  std::function<void(const CodeRef& effects, WindowHandle, EffectStart)> schedule;
  // The window's effects are judged again at the next pass, which ends those that no longer hold.
  std::function<void(WindowHandle)> restartWindow;
  std::function<void(WindowHandle)> removeWindow;
  // Whether the window has an effect that is still running.
  std::function<bool(WindowHandle)> activeForWindow;
  // Running effects resolve their colours again.
  std::function<void()> schemeChanged;

  // The cells of grids. Scheduling answers false when there was nothing to do.
  std::function<bool(const CodeRef& effects, WindowHandle, const EffectCell&, EffectStart)>
      scheduleCell;
  std::function<void(WindowHandle, const EffectCell&)> restartCell;
  std::function<void(WindowHandle, FileNumber)> removeFile;
  // The record was rewritten, or was only loaded again.
  std::function<void(WindowHandle, FileNumber, uint32_t record)> reloadRecord;
  std::function<void(WindowHandle, FileNumber, uint32_t record)> stepRecord;
  // Answers whether they were suspended before.
  std::function<bool(bool suspended)> suspend;
  std::function<void(bool refreshing)> setRefreshing;
};

inline EffectHooks& Effect_Hooks() {
  static EffectHooks hooks;
  return hooks;
}

}  // namespace kiv
