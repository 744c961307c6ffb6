/*
 * Keeps one shared, ordered list of window objects and answers the questions that depend on that
 * order. Creation appends to the list and destruction takes an entry out before tearing it down,
 * so code that runs meanwhile no longer finds it. Modal forms divide the list into sections:
 * blocking, cycling and the placing of new modeless forms all look for the nearest form whose
 * modal loop is running. The message loop is tied to the window that was the main one when it
 * started, and destroying that window ends the loops.
 */
#include "kiv/forms/window_list.h"

#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/loop.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

struct WindowListState {
  std::vector<WindowObjectPtr> windows;
  WindowHandle loopWindow = WindowHandle::None;  // the message loop lasts as long as this one
};

WindowListState& State() { return Immortal<WindowListState>(); }

auto Position_Of(const WindowObject& window) {
  return std::ranges::find(State().windows, &window, &WindowObjectPtr::get);
}

// Leaves out objects that have no form, such as reports, and forms not yet created, and keeps the
// order of the list.
std::vector<Ventana*> Created_Forms() {
  std::vector<Ventana*> forms;
  for (const WindowObjectPtr& window : State().windows) {
    if (window->Form() && window->Form()->IsCreated()) forms.push_back(window->Form());
  }
  return forms;
}

bool Runs_Modal_Loop(const WindowObjectPtr& window) {
  return window->Form() && window->Form()->IsModalLoopRunning();
}

// The forms among which the user can move: from the last modal one up to `form`, to the next one.
std::vector<Ventana*> Cycle_Around(const Ventana& form) {
  std::vector<Ventana*> cycle;
  bool found = false;
  for (Ventana* other : Created_Forms()) {
    // A modal form starts a new section. In the list A, M1, B, C, M2, D, with M1 and M2 modal, the
    // cycle around B is M1, B, C: A is dropped at M1, and the walk stops at M2.
    if (other->IsModalLoopRunning()) {
      if (found) break;
      cycle.clear();
    }
    found |= other == &form;
    cycle.push_back(other);
  }
  // A form that has not been created is never met, and the answer is then empty.
  return found ? cycle : std::vector<Ventana*>();
}

bool Takes_Part_In_Cycling(const Ventana* form) {
  return !(form->GetDefinition().attr.optionFlags & window_flags::kSkipInCycling);
}

}  // namespace

std::vector<WindowObjectPtr> Window_List() { return State().windows; }

size_t Window_Count() { return State().windows.size(); }

WindowObjectPtr Find_Window_Object(ObjectId id) {
  id = Resolve_Alias(id);
  for (const WindowObjectPtr& window : State().windows) {
    if (window->Definition().id == id) return window;
  }
  return nullptr;
}

WindowObjectPtr Create_Window_Object(ObjectId id, AttachMenu attachMenu) {
  ObjectPtr definition = Get_Object_Def(id);
  if (definition == nullptr) return nullptr;
  auto window = std::make_shared<WindowObject>(std::move(definition), attachMenu);
  window->Construct();
  // Added only after Construct, so code that runs during construction cannot find the object in
  // the list, and Destroy_Window_Object would ignore it.
  State().windows.push_back(window);
  return window;
}

WindowObjectPtr Find_Or_Create_Window_Object(ObjectId id, AttachMenu attachMenu) {
  WindowObjectPtr window = Find_Window_Object(id);
  return window ? window : Create_Window_Object(id, attachMenu);
}

void Destroy_Window_Object(WindowObject& window) {
  const auto position = Position_Of(window);
  const Ventana* form = window.Form();
  if (position == State().windows.end() || (form && form->IsPopupRunning())) return;
  // Holds the object once the list has let go of it; `window` and `form` are still used below.
  // With the entry gone before Destroy runs, a nested call for the same object returns at the test
  // above.
  const WindowObjectPtr removed = *position;
  State().windows.erase(position);
  if (form && form->Handle() == State().loopWindow) {
    // A finish code that is already set stays as it is.
    if (!Is_Finishing()) Set_Finish_Code(FinishCode::Finishing);
    Quit_Loops();
  }
  removed->Destroy();
  // Retire receives the last reference held here together with the form's handle. An object
  // without a form needs no such delay and may end with this function.
  if (form) Retire(removed, form->Handle());
}

Ventana* Main_Ventana() {
  const auto& windows = State().windows;
  for (const WindowObjectPtr& window : windows) {
    if (window->Form() && window->Form()->IsMain()) return window->Form();
  }
  // If no form calls itself the main one, the first entry stands in. It may have no form, so null
  // is possible even when the list is not empty.
  return windows.empty() ? nullptr : windows.front()->Form();
}

Ventana* Last_Ventana() {
  return State().windows.empty() ? nullptr : State().windows.back()->Form();
}

WindowHandle Main_Window_Handle() {
  const Ventana* main = Main_Ventana();
  return main && main->HasWindow() ? main->Handle() : WindowHandle::None;
}

void Post_Timer_Request() { Post_Message_Once(Main_Window_Handle(), VWM_KICK_TIMER); }

void Run_Message_Loop() {
  const WindowHandle main = Main_Window_Handle();
  if (main == WindowHandle::None) return;
  State().loopWindow = main;
  // The handle is captured once, so the loop ends with that window even if another has since
  // become first in the list.
  Run_Main_Loop([main] { return !Is_Alive(main); });
  State().loopWindow = WindowHandle::None;
}

void Close_All_Windows(size_t kept) {
  const std::vector<WindowObjectPtr> windows = Window_List();
  // With four windows and `kept` at 1, the entries 3, 2 and 1 are asked in that order and entry 0
  // is left alone.
  for (size_t count = windows.size(); count > kept; --count) {
    const WindowObjectPtr& window = windows[count - 1];
    // Read before Close, which can destroy an object without a window on the spot.
    const bool modal = Runs_Modal_Loop(window);
    window->Close(CloseTiming::Posted);
    // Its loop must end first; the rest follow from there.
    if (modal) return;
  }
}

void Destroy_All_Windows() {
  const std::vector<WindowObjectPtr> windows = Window_List();
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    Destroy_Window_Object(**window);
  }
}

Ventana* Place_Before_Modal(Ventana& form) {
  auto& windows = State().windows;
  const auto own = Position_Of(form.GetWindowObject());
  const auto modal = std::find_if(windows.rbegin(), windows.rend(), Runs_Modal_Loop);
  if (own == windows.end() || modal == windows.rend() || form.IsModalLoopRunning()) return nullptr;

  // Copies of the pointers, because erasing makes both iterators invalid. The position of the
  // modal form is looked up afresh afterwards: A, M, F becomes A, F, M.
  const WindowObjectPtr above = *modal;
  const WindowObjectPtr moved = *own;
  windows.erase(own);
  windows.insert(Position_Of(*above), moved);
  form.SetBlocked(true);
  return above->Form();
}

void Enable_Windows_Around(const Ventana* form, bool enable) {
  std::vector<Ventana*> others = Created_Forms();
  // Removed first, so that a modal `form` is not itself found as the last modal one.
  std::erase(others, form);
  // Those under another modal form are that one's business.
  const auto lastModal =
      std::find_if(others.rbegin(), others.rend(), std::mem_fn(&Ventana::IsModalLoopRunning));
  // The range includes the modal form it stops at. For A, M1, B, M2 with M2 as `form`, B and M1
  // are changed and A is not touched. Without another modal form it reaches back to the first.
  const auto end = lastModal == others.rend() ? lastModal : lastModal + 1;
  for (auto other = others.rbegin(); other != end; ++other) (*other)->SetBlocked(!enable);
}

void Activate_Adjacent_Window(const Ventana& form, Direction direction) {
  std::vector<Ventana*> cycle = Cycle_Around(form);
  if (cycle.empty()) return;
  // Taken before the list is reversed: going forward past the end leads to the front of the cycle,
  // whether or not that form takes part in cycling. Going backward there is no such default, and
  // the search starts again from the end of the list.
  Ventana* target = direction == Direction::Forward ? cycle.front() : nullptr;
  if (direction == Direction::Backward) std::ranges::reverse(cycle);
  const auto own = std::ranges::find(cycle, &form);
  auto next = std::find_if(own + 1, cycle.end(), Takes_Part_In_Cycling);
  if (next == cycle.end() && target == nullptr)
    next = std::ranges::find_if(cycle, Takes_Part_In_Cycling);
  if (next != cycle.end()) target = *next;
  if (target == nullptr) return;
  Set_Active_Window(target->Handle());
  target->StopFlashing();
}

}  // namespace kiv
