// One of the two buttons at the ends of a grid's scroll bar.
#pragma once

#include <QAbstractButton>

#include "kiv/grid/grid_owner.h"

namespace kiv {

class C_VARGRD;

class CUGExtBtn : public QAbstractButton {
 public:
  CUGExtBtn(C_VARGRD& grid, GridOwner& owner, GridButton kind);

  GridButton Kind() const { return kind_; }
  // Without an image the export button takes no room, and the other one is blank.
  void SetImages(GridImages images);
  bool HasImage() const { return images_.normal != nullptr; }
  void SetAlternate(bool alternate);
  bool IsAlternate() const { return alternate_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const C_VARGRD& grid_;
  GridButton kind_;
  GridImages images_;
  bool alternate_ = false;
};

}  // namespace kiv
