#include "kiv/forms/dependent_buttons.h"

#include <limits>

#include "kiv/forms/control_kinds.h"
#include "kiv/forms/ventana.h"

namespace kiv {
namespace {

// ObjectItem::stepFlags: the button also waits for a field to be changed.
constexpr uint16_t kNeedsChange = 0x1000;
constexpr int kNoLastId = std::numeric_limits<int>::max();

// Buttons with consecutive ids.
using Group = std::vector<DependentButton*>;

// The group that goes with a field, and the ids of the controls that decide it.
struct Decision {
  const Group* group;
  int firstId = 0;
  int lastId = kNoLastId;
};

bool Share_Parent(const CVentanaControl& a, const CVentanaControl& b) {
  return &a.GetParentWindow() == &b.GetParentWindow();
}

std::vector<Group> Groups_Beside(const CVentanaControl& field, const Group& buttons) {
  std::vector<Group> groups;
  for (DependentButton* button : buttons) {
    if (button->IsHidden() || !Share_Parent(*button, field)) continue;
    if (groups.empty() || groups.back().back()->Id() + 1 != button->Id()) groups.emplace_back();
    groups.back().push_back(button);
  }
  return groups;
}

// The next group after the field; after the last group, that one. Its fields begin at the group
// before it, and those of the last group run on to the end.
Decision Decide(const std::vector<Group>& groups, int fieldId) {
  size_t index = 0;
  while (index + 1 < groups.size() && groups[index].front()->Id() < fieldId) ++index;
  Decision decision{&groups[index]};
  if (index > 0) decision.firstId = groups[index - 1].front()->Id();
  if (index + 1 < groups.size()) decision.lastId = groups[index].front()->Id();
  return decision;
}

}  // namespace

void DependentButtons::Add(DependentButton& button) {
  if (std::ranges::find(buttons_, &button) == buttons_.end()) buttons_.push_back(&button);
}

void DependentButtons::Remove(const DependentButton& button) { std::erase(buttons_, &button); }

void DependentButtons::Update(Ventana& form, const CVentanaControl& field) {
  if (!Any()) return;
  ++updates_;
  const std::vector<Group> groups = Groups_Beside(field, buttons_);
  if (groups.empty()) return;
  const Decision decision = Decide(groups, field.Id());

  bool incomplete = false;
  bool changed = false;
  form.ForEachControl([&](CVentanaControl& control) {
    if (control.Id() < decision.firstId || control.Id() > decision.lastId) return;
    if (!Share_Parent(control, field)) return;
    bool controlChanged = false;
    incomplete |= control.IsIncomplete(controlChanged);
    changed |= controlChanged;
  });
  disabled_ = incomplete;
  for (DependentButton* button : *decision.group) {
    const bool needsChange = button->GetDefinition().item.stepFlags & kNeedsChange;
    if (button->IsAlive()) button->SetEnabled(!incomplete && (changed || !needsChange));
  }
}

void DependentButtons::MakeSingleDefault() {
  if (buttons_.size() == 1) buttons_.front()->MakeDefault();
}

bool DependentButtons::Suspend(bool suspended) { return std::exchange(suspended_, suspended); }

}  // namespace kiv
