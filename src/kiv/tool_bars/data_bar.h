// A row of buttons, one for each entry of a menu definition. A button shows the user library's
// bitmap of its caption's name, or else the caption.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "kiv/toolkit/geometry.h"
#include "qz/program/menu_def.h"

class QToolButton;

namespace kiv {

class CDataBar : public QWidget {
 public:
  // Of MenuEntry::flags: the button starts a new row.
  static constexpr uint16_t kStartsRow = 0x0020;

  struct Look {
    bool flat = true;
    bool bordered = false;
    bool upright = false;  // its rows are columns
  };

  // `clicked` is called from within Qt's mouse handling, so it should only post.
  CDataBar(QWidget* parent, Look look, std::function<void(uint16_t command)> clicked);

  // Once. It and RefreshButtons evaluate expressions, which can run program code.
  void Build(std::shared_ptr<const MenuDef> menu);
  void RefreshButtons();

  // What the buttons take; and the size of a bar that is placed freely.
  Size FixedSize() const { return fixedSize_; }
  Size FreeSize() const { return freeSize_; }

  // Null when no entry has that command.
  QToolButton* ButtonOf(uint16_t command) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Button {
    QToolButton* widget;
    const MenuEntry* entry;
    Size wanted;
    bool hasBitmap;
  };

  void AddButton(const MenuEntry& entry);
  Size ButtonSize() const;
  void PlaceButtons();
  Size MeasureFreeSize() const;

  Look look_;
  std::function<void(uint16_t)> clicked_;
  std::shared_ptr<const MenuDef> menu_;
  std::vector<Button> buttons_;
  std::vector<QRect> separators_;
  QSize bitmapSize_;  // of the first bitmap, which all take
  Size fixedSize_;
  Size freeSize_;
};

}  // namespace kiv
