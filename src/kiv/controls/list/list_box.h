// The rows of a field's list, with their images and columns: under the edit for good, or in a
// pop-up that never takes the focus. The field works the keyboard.
#pragma once

#include <QListView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kiv/controls/list/list_values.h"
#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/geometry.h"

namespace kiv {

class Our_CListBox : public QListView {
 public:
  enum class Place { PopUp, Inline };

  Our_CListBox(QWidget* parent, Place place, std::function<void(int row)> onChosen);

  // Without entries it shows the header's lines, or else one empty row. Nothing is selected then.
  void SetValues(ListValuesPtr values, std::vector<std::string> headerLines);
  void SetRightAligned(bool rightAligned) { rightAligned_ = rightAligned; }
  // The colour of the rows that are not chosen while no skin is loaded, asked at each paint: the
  // list-box colour of the form. A skin gives them its menu colour.
  void SetRowBackground(std::function<Colour()> background) {
    rowBackground_ = std::move(background);
  }

  int RowCount() const;
  std::string TextOfRow(int row) const;
  // Also scrolls it into view.
  void SelectRow(std::optional<int> row);
  int TopRow() const;
  void ScrollToTop(int row);

  // Of the largest image; none when no entry has one.
  std::optional<Size> ImageSize() const { return imageSize_; }
  int ListHeightFor(int rows) const;
  // What the widest row needs, with the frame and the scroll bar.
  int WantedWidth();

  // Below the anchor, which is on the screen, or above it when there is no room.
  void PopUp(const Rect& anchor, int width, int mostRows);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Rows;
  class RowPainter;

  int RowHeight() const;
  const std::vector<int>& ColumnWidths();
  void PaintRow(QPainter& painter, const QRect& area, int row, bool selected);
  void PaintColumns(QPainter& painter, QRect area, const std::vector<std::string>& columns);

  std::function<void(int row)> onChosen_;
  std::function<Colour()> rowBackground_;
  Rows* rows_;
  ListValuesPtr values_ = std::make_shared<ListValues>();
  std::vector<std::string> headerLines_;
  std::optional<Size> imageSize_;
  std::vector<int> columnWidths_;  // measured when first needed
  bool rightAligned_ = false;
};

// Draws the image within the area, and answers where the entry's text goes in `textArea`.
QRect Paint_List_Image(QPainter& painter, const ListImage& image, const QRect& area,
                       QRect textArea);

// Where a list of that size goes so that it stays in the work area.
Rect Keep_On_Monitor(const Rect& anchor, Size size, const Rect& workArea);

}  // namespace kiv
