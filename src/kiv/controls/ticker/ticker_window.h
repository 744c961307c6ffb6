// The window of a ticker: it shows the strip and turns input into the program's events.
#pragma once

#include <QWidget>

#include "kiv/toolkit/message_target.h"

namespace kiv {

class CVentanaControlTicker;

class Our_CTicker : public QWidget, public MessageTarget {
 public:
  Our_CTicker(QWidget* parent, CVentanaControlTicker& owner);

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  bool PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnButton(uint32_t message);

  CVentanaControlTicker& owner_;
  bool tracking_ = false;
  bool paused_ = false;
};

}  // namespace kiv
