// The buttons of a form that are enabled only while the fields before them are complete.
#pragma once

#include <vector>

namespace kiv {

class CVentanaControl;
class DependentButton;
class Ventana;

class DependentButtons {
 public:
  void Add(DependentButton& button);
  void Remove(const DependentButton& button);
  bool Any() const { return !buttons_.empty() && !suspended_; }

  // Decides the group of buttons that goes with the field.
  void Update(Ventana& form, const CVentanaControl& field);
  // The last decision found an incomplete field.
  bool AreDisabled() const { return disabled_; }
  int UpdateCount() const { return updates_; }

  // A single one becomes the default button.
  void MakeSingleDefault();

  // Returns the previous state.
  bool Suspend(bool suspended);

 private:
  std::vector<DependentButton*> buttons_;
  int updates_ = 0;
  bool disabled_ = false;
  bool suspended_ = false;
};

}  // namespace kiv
