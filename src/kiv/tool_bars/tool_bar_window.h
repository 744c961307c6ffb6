// A tool-bar menu that is opened by itself: a small window that holds nothing but the bar.
#pragma once

#include "kiv/forms/window_object.h"
#include "kiv/tool_bars/data_bar.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class VentanaSimple : public QWidget, public MessageTarget {
 public:
  explicit VentanaSimple(WindowObject& windowObject);

  CDataBar& Bar() const { return *bar_; }

  std::optional<int64_t> OnMessage(Message& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowObject& windowObject_;
  CDataBar* bar_;
};

// Shows it above the main window. The window object destroys it.
VentanaSimple* VentanaSimple_New(WindowObject& windowObject);

}  // namespace kiv
