// One display effect: its steps, whom it tells, and how far it has come.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/record_types.h"
#include "kiv/forms/control.h"
#include "kiv/look/image_cache.h"

namespace kiv {

// A moment of the steady program clock, or a length of time.
using EffectTime = std::chrono::microseconds;
inline constexpr EffectTime kEffectNever = EffectTime::max();

// When an effect starts or ends, in seconds since 1970. A date is judged once, when the effect is
// scheduled; a time of day also while it runs.
struct EffectBound {
  int64_t seconds = 0;
  bool isTimeOfDay = false;

  friend bool operator==(EffectBound, EffectBound) = default;
};

struct EfectoStep {
  // Timed is the one step of an effect that comes from a control's definition.
  enum class Kind { Plain, Blink, Colours, End, Timed };
  enum class ColourMode { None, Blink, List };

  // Bits of the toggle.
  static constexpr int kSwapped = 1;
  static constexpr int kColoured = 2;

  Kind kind = Kind::Plain;
  ColourMode colourMode = ColourMode::None;
  int initialToggle = 0;
  int toggle = 0;
  EffectTime interval{};  // between changes; 0: it does not change
  EffectTime duration{};  // 0: no limit
  EffectBound start;
  EffectBound end;

  CodeRef colourList;
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  Colour frame = kColourUndefined;

  std::vector<CachedImage> images;
  std::optional<size_t> shownImage;

  // Such a step shows one state, and the next change is the next step's.
  bool LastsOneChange() const { return interval != EffectTime{} && duration == interval; }
  // Reads the list at the cursor, which can run program code.
  void ResolveColours(CodeCursor& list);
};

// A control that an EFECTO statement names.
struct EfectoTarget {
  static constexpr int kDetached = -2;

  int32_t label = 0;
  WindowHandle window = WindowHandle::None;
  int part = kDetached;  // as DisplayBinding::part
};

// Where an effect plays. A plain control has only a window, and a statement's effect none.
struct EffectSite {
  WindowHandle window = WindowHandle::None;
  int32_t segment = 0;
  int32_t row = 0;  // with a file, the number of the record
  FileNumber file = 0;
  ViewNumber view = 0;

  RecordPosition Position() const;
};

struct EfectoEntry {
  // What the next pass does first.
  enum class Request { None, Begin, End };

  std::vector<EfectoStep> steps;  // at least one
  std::vector<EfectoTarget> targets;
  EffectSite site;
  bool repeats = false;
  CodeRef valueExpression;  // runs at the end, and with REINTENTAR starts the effect again
  CodeRef stopCondition;
  CodeRef persistentList;  // the variables whose values it saved, and those values
  std::string persistentValues;

  size_t currentStep = 0;
  size_t currentTarget = 0;  // the one that is being told
  bool ended = false;        // the controls take their usual look again

  // The engine's own.
  uint64_t serial = 0;
  Request request = Request::None;
  bool removed = false;
  int pendingPosts = 0;
  std::optional<EffectTime> stepDue;
  EffectTime nextChange{};
  EffectTime nextDue{};
  EffectTime nextCheck{};

  EfectoStep& Step() { return steps[currentStep]; }
  const EfectoStep& Step() const { return steps[currentStep]; }
  EffectColours Colours() const;
  // Null unless it shows one.
  CachedImage CurrentImage() const;

  // These run program code with the effect's record read, if it has one.
  bool StopConditionHolds() const;
  bool ValueExpressionRetries() const;
};

using EfectoEntryPtr = std::shared_ptr<EfectoEntry>;

}  // namespace kiv
