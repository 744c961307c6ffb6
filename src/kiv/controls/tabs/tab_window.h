// The window of a tab container: the header, and the parent of its pages' controls.
#pragma once

#include <QWidget>

#include "kiv/controls/tabs/tab_header.h"
#include "kiv/look/colour_requests.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class CVentanaControlFichero;

class Our_CTabCtrl : public QWidget, public MessageTarget {
 public:
  Our_CTabCtrl(QWidget* parent, CVentanaControlFichero& owner, TabHeader header);

  TabHeader& Header() { return header_; }
  // Evaluates a style, which can run program code.
  void LoadColors();
  // The first control of the page, when it has one that takes the focus.
  void FocusPage();

  std::optional<int64_t> OnMessage(Message& message) override;
  bool PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) override;
  void OnFocusGained(WindowHandle previous) override;
  void OnFocusLost(WindowHandle) override { update(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void PassFocusBackwards(WindowHandle previous);
  bool OfferKey(const KeyStroke& stroke, MessageTarget& focus);

  CVentanaControlFichero& owner_;
  TabHeader header_;
  ColourPair colours_;
  ColourTable table_;
  std::optional<size_t> tipTab_;
  // The form's first focus is meant for the page, not for the header.
  bool firstFocusPending_ = true;
};

}  // namespace kiv
