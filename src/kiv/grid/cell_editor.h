// The line in which the text of a cell is typed.
#pragma once

#include <QLineEdit>
#include <functional>

#include "kiv/toolkit/message_target.h"

namespace kiv {

class CellEditor : public QLineEdit, public MessageTarget {
 public:
  // It sees each key first; true takes the key.
  using KeyHandler = std::function<bool(const KeyStroke&)>;

  CellEditor(QWidget* grid, KeyHandler handler)
      : QLineEdit(grid), MessageTarget(this), handler_(std::move(handler)) {
    setFrame(false);
  }

  bool WantsKey(const KeyStroke&) override { return true; }
  bool OnKey(const KeyStroke& stroke) override { return handler_(stroke); }

 private:
  KeyHandler handler_;
};

}  // namespace kiv
