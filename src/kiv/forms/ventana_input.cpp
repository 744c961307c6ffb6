// Keys and clicks on their way to the program, the focus, and the form's tool tips.
#include <QMenuBar>
#include <QMouseEvent>

#include "kiv/forms/control_kinds.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/help.h"
#include "kiv/forms/timed_work.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds kTipDelay{300};
constexpr std::chrono::seconds kLongestTipTime{3600};

// Typed with Ctrl, Shift and Alt held, it writes a dump of the running process.
constexpr std::string_view kDumpSequence = "JOVK";
size_t dumpKeysTyped = 0;

void Follow_Dump_Sequence(const KeyStroke& stroke) {
  if (stroke.IsModifierKey()) return;
  const bool allHeld = stroke.modifiers == Modifiers{true, true, true};
  dumpKeysTyped = allHeld && stroke.key == kDumpSequence[dumpKeysTyped] ? dumpKeysTyped + 1 : 0;
  if (dumpKeysTyped < kDumpSequence.size()) return;
  dumpKeysTyped = 0;
  Call_If_Set(Form_Hooks().writeDump);
}

bool Counts_As_Input(uint16_t key) {
  return key != VK_SNAPSHOT && (key < VK_SHIFT || key > VK_CAPITAL);
}

bool Dismisses_Tips(uint32_t message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ||
         message == WM_MBUTTONDOWN || message == WM_MBUTTONUP;
}

// While a drop-down list is open, the keys are its own. A grid offers them to the form itself.
bool Keeps_Keys(const MessageTarget& focus) {
  if (Send_Message(focus.Handle(), VWM_KEEPS_ENTER) != 0) return true;
  const MessageTarget* parent = focus.ParentTarget();
  return parent && Send_Message(parent->Handle(), VWM_KEEPS_ENTER) != 0;
}

void Move_In_Group(const MessageTarget& from, Direction direction) {
  if (const MessageTarget* next = Next_In_Group(from, direction)) Set_Focus(next->Handle());
}

bool Open_Menu_By_Mnemonic(QMenuBar& bar, char letter) {
  for (QAction* action : bar.actions()) {
    if (!action->isVisible() || !action->isEnabled()) continue;
    if (Mnemonic_Of(From_QString(action->text())) != letter) continue;
    if (action->menu()) {
      bar.setActiveAction(action);
    } else {
      action->trigger();
    }
    return true;
  }
  return false;
}

MouseInput Input_Of(const QMouseEvent& event) {
  return {Mouse_Message_Of(event), From_QPoint(event.position().toPoint()),
          From_Qt_Modifiers(event.modifiers())};
}

}  // namespace

int Ventana::DispatchKey(KeyCode code, KeySource source) {
  if (!created_) return kKeyTaken;
  const int answer = Dispatch_Object_Event(Handle(), *definition_, code,
                                           IsModal() ? GlobalKeys::IfAsked : GlobalKeys::Always);
  if (!IsAlive()) return kWindowGone;
  if (answer >= 0) return answer;

  if (code == VK_F1) {
    const ObjectDef* page =
        tabContainers_.empty() ? nullptr : tabContainers_.front()->CurrentPageDefinition();
    Show_Help(page ? *page : *definition_);
    return kKeyTaken;
  }
  auto takesKey = [code](CVentanaControl& control) {
    return control.FilterKey(code & ~kAltBit) == kKeyTaken;
  };
  if (code & kAltBit && FindControl(takesKey)) return kKeyTaken;
  // A device's modified keys exist only for the key tables.
  return code > kShiftBit && source == KeySource::Device ? kKeyTaken : answer;
}

bool Ventana::PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) {
  if (Counts_As_Input(stroke.key)) NoteInput();
  if (stroke.source == KeySource::PassThrough || stroke.key == VK_NONE) return false;
  const bool closesTip = stroke.key == VK_RETURN || stroke.key == VK_ESCAPE;
  if (closesTip && customToolTip_ && customToolTip_->Dismiss()) return true;
  Follow_Dump_Sequence(stroke);
  StopFlashing();

  const Modifiers held = stroke.modifiers;
  const bool plain = !held.control && !held.shift;
  if (stroke.IsModifierKey() || (stroke.key == VK_RETURN && plain && &focus != this)) return false;
  backTab_ = stroke.key == VK_TAB && held.shift;
  if (!Keeps_Keys(focus) && Is_Handled(DispatchKey(Compose_Key_Code(stroke.key), stroke.source))) {
    return true;
  }
  if (held.alt && plain && (stroke.key == VK_LEFT || stroke.key == VK_RIGHT)) {
    Activate_Adjacent_Window(*this,
                             stroke.key == VK_LEFT ? Direction::Backward : Direction::Forward);
    return true;
  }
  return false;
}

bool Ventana::OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) {
  if (stroke.modifiers.alt) {
    const bool isCharacterKey = stroke.key >= '0' && stroke.key <= 'Z';
    return isCharacterKey && !stroke.modifiers.control &&
           ActOnMnemonic(static_cast<char>(stroke.key));
  }
  switch (stroke.key) {
    case VK_RETURN: PressDefaultButton(); return true;
    case VK_ESCAPE: Post_Message(Handle(), WM_COMMAND, kCommandCancel); return true;
    case VK_TAB:
      MoveFocus(stroke.modifiers.shift ? Direction::Backward : Direction::Forward);
      return true;
    case VK_LEFT:
    case VK_UP: Move_In_Group(focus, Direction::Backward); return true;
    case VK_RIGHT:
    case VK_DOWN: Move_In_Group(focus, Direction::Forward); return true;
    default: return false;
  }
}

// Enter and Escape get this far only when a program sends them to the form itself.
bool Ventana::OnKey(const KeyStroke& stroke) {
  if (stroke.key == VK_ESCAPE) Post_Message(Handle(), WM_COMMAND, kCommandCancel);
  if (stroke.key == VK_RETURN && !stroke.modifiers.alt) DispatchKey(Compose_Key_Code(VK_RETURN));
  return true;
}

bool Ventana::ActOnMnemonic(char letter) {
  if (MessageTarget* target = Find_Mnemonic(*this, letter)) {
    target->OnMnemonic();
    return true;
  }
  return menuBar_ && Open_Menu_By_Mnemonic(*menuBar_, letter);
}

bool Ventana::PreTranslateMouse(const MouseInput& input) {
  if (toolTip_) toolTip_->Relay(input);
  if (input.message == WM_MOUSEMOVE) {
    TriggerToolTip(false);
    return false;
  }
  NoteInput();
  if (!Dismisses_Tips(input.message)) return false;
  StopFlashing();
  auto takesClick = [&](CVentanaControl& control) {
    return control.PreTranslateMouse(input.position);
  };
  return FindControl(takesClick) || !IsAlive();
}

void Ventana::mousePressEvent(QMouseEvent* event) { OfferMouse(Input_Of(*event)); }

void Ventana::mouseReleaseEvent(QMouseEvent* event) { OfferMouse(Input_Of(*event)); }

void Ventana::OfferMouse(const MouseInput& input) {
  if (input.message < WM_LBUTTONDOWN || input.message > WM_RBUTTONDBLCLK) return;
  if (FindControl([&](CVentanaControl& control) { return control.MouseHitDown(input); })) return;
  if (FindControl([&](CVentanaControl& control) { return control.MouseHitUp(input.position); }))
    return;
  DispatchKey(static_cast<KeyCode>(input.message));
}

void Ventana::NoteInput() {
  if (!syntheticInput_) lastInputSecond_ = Timer_Seconds();
}

int Ventana::SecondsSinceInput() const {
  if (Active_Ventana() != this) return kLongIdleSeconds;
  return static_cast<int>(Timer_Seconds() - lastInputSecond_);
}

void Ventana::SetLastKey(KeyCode code) {
  if (!eventTracking_ || code == 0) lastKey_ = code;
}

void Ventana::MoveFocus(Direction direction) {
  const MessageTarget* from =
      Is_Within(Focus_Window(), Handle()) ? Find_Target(Focus_Window()) : nullptr;
  if (const MessageTarget* next = Next_Tab_Stop(*this, from, direction)) Set_Focus(next->Handle());
}

// Qt asks when the focused widget is hidden or disabled; its own tab order is never used.
bool Ventana::focusNextPrevChild(bool next) {
  if (!IsAlive() || Active_Window() != Handle()) return false;
  const WindowHandle before = Focus_Window();
  MoveFocus(next ? Direction::Forward : Direction::Backward);
  if (Focus_Window() == before) Set_Focus(Handle());
  return true;
}

bool Ventana::FocusNext(const ObjectDef& item) {
  return MoveFocusThrough(item, kPhaseFocusForward, Direction::Forward);
}

bool Ventana::FocusPrevious(const ObjectDef& item) {
  return MoveFocusThrough(item, kPhaseFocusBackward, Direction::Backward);
}

bool Ventana::MoveFocusThrough(const ObjectDef& item, Phase phase, Direction direction) {
  if (Run_Phase_Procedures(item, phase, PhasePart::Before) || !IsAlive()) return true;
  MoveFocus(direction);
  return !IsAlive() || Run_Phase_Procedures(item, phase, PhasePart::After);
}

// Answers 1 when the move made a control ask for the focus in its turn.
int64_t Ventana::FocusControl(WindowHandle window) {
  const bool wasPending = focusPending_ != 0;
  Set_Focus(window);
  if (!wasPending && focusPending_ != 0) return 1;
  focusPending_ = 0;
  eventTracking_ = false;
  lastKey_ = kNoKeyYet;
  return 0;
}

ToolTip* Ventana::EnsureToolTip(int autoPopSeconds, int initialDelay) {
  if (!toolTip_ && Form_Hooks().makeToolTip) toolTip_ = Form_Hooks().makeToolTip(*this);
  if (!toolTip_) return nullptr;
  toolTip_->SetInitialDelay(initialDelay < 0 ? kTipDelay : std::chrono::milliseconds(initialDelay));
  if (autoPopSeconds >= 0) {
    toolTip_->SetAutoPopTime(autoPopSeconds == 0 ? kLongestTipTime
                                                 : std::chrono::seconds(autoPopSeconds));
  }
  return toolTip_.get();
}

CustomToolTip* Ventana::GetCustomToolTip() {
  const auto& make = Form_Hooks().makeCustomToolTip;
  if (!customToolTip_ && make) customToolTip_ = make(*this);
  return customToolTip_.get();
}

void Ventana::TriggerToolTip(bool immediate) {
  if (!customToolTip_) return;
  if (FindControl(
          [this](CVentanaControl& control) { return control.HitToolTip(*customToolTip_); })) {
    customToolTip_->Relay(immediate ? std::chrono::milliseconds(0) : kTipDelay, immediate);
  }
}

}  // namespace kiv
