// The drop shadow of a form, for desktops that draw none themselves.
//
// Without a compositor X11 has no translucent windows. So this is a click-through window in the
// shape of the shadow, which shows the shadow blended over a copy of what lies beneath it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "kiv/shadow/shadow_image.h"

namespace kiv {

class Ventana;

class CWndShadow : public QObject {
 public:
  // It belongs to the form, and follows it.
  CWndShadow(Ventana& form, const ShadowLook& look);
  ~CWndShadow() override;

  // Null when the form has none.
  static CWndShadow* Of(const Ventana& form);

  // False for a look that is not valid, which changes nothing.
  bool SetLook(const ShadowLook& look);
  // The scheme's switch, and that of the form's activation. It shows while both are on.
  void Enable(bool enabled);
  void Show(bool shown);

  QWidget& Window() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ShadowWindow;

  bool IsWanted() const;
  void RedrawSoon();
  void Redraw();

  Ventana& form_;
  ShadowLook look_;
  bool enabled_ = true;
  bool shown_ = true;
  QTimer settling_;
  std::unique_ptr<ShadowWindow> window_;
};

}  // namespace kiv
