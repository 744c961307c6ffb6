// Plain controls that record what the form asks of them, in place of the real ones.
#pragma once

#include <gmock/gmock.h>

#include "kiv/forms/control_factory.h"
#include "kiv/forms/control_kinds.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "support/forms/live_program.h"

namespace kiv::test {

// The window behind each probe. It passes clicks and focus changes on to its control, so that the
// program's handlers run as they would for a real one. The control is held by reference and must
// outlive the window.
class ProbeWindow : public QWidget, public MessageTarget {
 public:
  ProbeWindow(QWidget* parent, CVentanaControl& control)
      : QWidget(parent), MessageTarget(this, control.Id()), control_(control) {}

  // A control command becomes a click event, which is how Return reaches a button's handler. An
  // empty result leaves any other message unhandled.
  std::optional<int64_t> OnMessage(Message& message) override {
    if (message.number != VWM_CONTROL_COMMAND) return std::nullopt;
    return control_.FireEvent(kEventClick);
  }
  // Claims every key that gets here, but keeps only those with a character, so function keys and
  // the like leave no trace in the typed text.
  bool OnKey(const KeyStroke& stroke) override {
    if (stroke.character != 0) typed += stroke.character;
    return true;
  }
  void OnFocusGained(WindowHandle) override { control_.OnFocusIn(); }
  void OnFocusLost(WindowHandle) override { control_.OnFocusOut(); }

  std::string typed;

 private:
  CVentanaControl& control_;
};

// Stands for a label, a field or a block, by its definition. Without a size it is 5 cells by 1.
template <typename Base>
class ProbeOf : public Base {
 public:
  using Base::Base;

  // The window is made first because the steps after it work on it. Layout has to come before
  // ExtendLayout, which grows the form by the bounds that Layout has just set. Only fields and
  // push buttons become tab stops.
  void Create() override {
    auto* window = this->template MakeWindow<ProbeWindow>(*this);
    window->SetTabStop(IsEditable() || Kind() == ObjectKind::PushButton);
    Layout();
    this->GetVentana().ExtendLayout(this->Bounds());
    this->BindData(this->GetDefinition().attr.label);
    window->show();
  }
  // A missing width or height falls back to 5 cells or 1 cell, while a given one is used as
  // computed.
  void Layout() override {
    const Size cell = this->GetVentana().CellSize();
    const Point origin = this->ComputeOrigin();
    this->Place(Rect::At(origin, {this->ComputeWidth().value_or(5 * cell.width),
                                  this->ComputeHeight().value_or(cell.height)}));
  }
  // Counts the attempt before deciding, so a refused save is counted too. Loading never fails.
  bool DataExchange(Exchange direction) override {
    ++(direction == Exchange::Load ? loads : saves);
    return direction == Exchange::Load || !refusesToSave;
  }
  void Redisplay(int) override { ++redisplays; }
  bool IsEditable() const override { return Kind() == ObjectKind::Field; }
  // The two answers are independent: a field can be complete and unmodified, or modified and still
  // incomplete.
  bool IsIncomplete(bool& changed) override {
    changed = modified;
    return incomplete;
  }
  // A negative argument only asks for the row; any other value moves there first and returns the
  // new row. Controls other than blocks leave the question unanswered.
  int CurrentRow(int moveTo) override {
    if (Kind() != ObjectKind::Block) return Base::kNotAnswered;
    return row = moveTo < 0 ? row : moveTo;
  }
  // Cuts the proposed height to whole rows: with rows of 20, 311 becomes 300. The default of 1
  // changes nothing, and the value must not be 0 because it divides.
  void OnWindowSized(SizeProposal& proposal) override {
    proposal.size.height -= proposal.size.height % rowHeight;
  }

  int loads = 0;
  int saves = 0;
  int redisplays = 0;
  int row = 0;
  int rowHeight = 1;
  bool refusesToSave = false;
  bool incomplete = false;
  bool modified = false;

 private:
  ObjectKind Kind() const { return this->GetDefinition().kind; }
};

using Probe = ProbeOf<CVentanaControl>;

// Joins the form's dependent buttons once its window exists, which is what lets
// UpdateDependentButtons enable and disable it.
class ButtonProbe : public ProbeOf<DependentButton> {
 public:
  using ProbeOf::ProbeOf;

  void Create() override {
    ProbeOf::Create();
    GetVentana().GetDependentButtons().Add(*this);
  }
  void SetEnabled(bool enabled) override { GetWnd()->Widget().setEnabled(enabled); }
  void MakeDefault() override { GetVentana().SetDefaultButton(Handle()); }
};

// Records its pages as the form announces them and, when created, gives the form each page's range
// of control ids. Only the first page starts out active, and it remains the current one here even
// if another range is shown.
class TabsProbe : public ProbeOf<TabContainer> {
 public:
  static constexpr int kHeaderHeight = 20;

  struct Page {
    ObjectPtr definition;
    int firstId = 0;
    int lastId = 0;
  };

  using ProbeOf::ProbeOf;

  // The base call comes first because the ranges need this window as their parent. Comparing
  // addresses marks the first page as the active one.
  void Create() override {
    ProbeOf::Create();
    for (const Page& page : pages) {
      GetVentana().AssignControlRange(page.firstId, page.lastId, &page == &pages.front(), GetWnd(),
                                      kHeaderHeight);
    }
  }
  // The first id is taken before the page's own controls exist, as the next one to be given out.
  // EndPage completes the entry added last, so it must follow an AddPage.
  void AddPage(ObjectPtr page) override { pages.push_back({page, Last_Control_Id() + 1}); }
  void EndPage(int lastControlId) override { pages.back().lastId = lastControlId; }
  void SetTabStrip(ObjectPtr, EncodedCoord, EncodedCoord) override {}
  const ObjectDef* CurrentPageDefinition() const override { return pages.front().definition.get(); }
  // Activating always succeeds and fires nothing. Leaving fires the close event on the current
  // page and fails if a handler takes it, which is how a page vetoes the closing of its form.
  bool SetPageActive(bool active) override {
    return active ||
           Dispatch_Object_Event(Handle(), *CurrentPageDefinition(), kEventClose) != kKeyTaken;
  }

  std::vector<Page> pages;
};

inline void Register_Probes() {
  for (ControlKind kind :
       {ControlKind::Label, ControlKind::Field, ControlKind::GroupBox, ControlKind::Block}) {
    Register_Control<Probe>(kind);
  }
  Register_Control<ButtonProbe>(ControlKind::PushButton);
  Register_Control<TabsProbe>(ControlKind::TabContainer);
}

// The probes are registered before the program starts, so forms opened at the start already get
// them.
inline const LiveOptions kWithProbes{.beforeStart = Register_Probes};

// The text is copied into the body because the body runs later, when the caller's string may be
// gone.
inline builder::Body Prints(std::string text) {
  return [text](builder::Code& code) { code.Print(text); };
}

inline WindowObjectPtr Window_Of(const builder::ObjectHandle& form) {
  return Find_Or_Create_Window_Object(form.Id(), AttachMenu::No);
}

inline void Open(LiveProgram& app, const builder::ObjectHandle& form,
                 OpenMode mode = OpenMode::Modeless) {
  // Form and mode are captured by value because a modal Display keeps this function object running
  // after Open has returned.
  app.Do([form, mode] {
    Window_Of(form)->SetOpenMode(mode);
    Window_Of(form)->Display();
  });
}

}  // namespace kiv::test
