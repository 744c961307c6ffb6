// The three kinds of control of which a form asks more than CVentanaControl offers.
#pragma once

#include "kiv/forms/control.h"

namespace kiv {

// A button that is enabled only while the fields around it are complete.
class DependentButton : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  virtual void SetEnabled(bool enabled) = 0;
  virtual void MakeDefault() = 0;
};

class TabContainer : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  // While the form is built. A page's first control id is Last_Control_Id() + 1.
  virtual void AddPage(ObjectPtr page) = 0;
  virtual void EndPage(int lastControlId) = 0;
  virtual void SetTabStrip(ObjectPtr strip, EncodedCoord row, EncodedCoord column) = 0;

  // Null when there is none.
  virtual const ObjectDef* CurrentPageDefinition() const = 0;
  // Enters or leaves the current page. False when a procedure refuses to leave it.
  virtual bool SetPageActive(bool active) = 0;
};

class Ticker : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  // Also called between statements, so it must not serve events.
  virtual void Tick() = 0;
};

}  // namespace kiv
