// The row, or rows, of tabs. Not a QTabBar, which has one row only and mnemonics of its own.
#pragma once

#include <QIcon>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace kiv {

struct TabHeaderStyle {
  bool multiLine = false;
  bool buttons = false;
  bool fixedWidth = false;
  bool imageLeft = false;
  bool labelLeft = false;
  QSize padding{10, 4};
  // With fixedWidth; else every tab is as large as the largest needs.
  std::optional<QSize> tabSize;
};

struct HeaderTab {
  QString label;
  QImage image;
  QRect area;
};

class TabHeader {
 public:
  TabHeader(TabHeaderStyle style, std::vector<HeaderTab> tabs)
      : style_(style), tabs_(std::move(tabs)) {}

  // The height is settled by the first call, because the pages' controls are placed below it.
  void Arrange(const QWidget& window);
  int Height() const { return rows_ * rowHeight_; }
  const QRect& AreaOf(size_t tab) const { return tabs_[tab].area; }
  std::optional<size_t> TabAt(QPoint point) const;
  void SetImage(size_t tab, QImage image) { tabs_[tab].image = std::move(image); }

  // With the frame around the page. The palette's window colours are those of the pages.
  void Paint(QPainter& painter, const QWidget& window, const QPalette& palette, size_t current,
             bool focused) const;

 private:
  QSize ContentSize(const HeaderTab& tab, const QWidget& window) const;
  void PaintContent(QPainter& painter, const HeaderTab& tab, const QWidget& window,
                    bool focused) const;

  TabHeaderStyle style_;
  std::vector<HeaderTab> tabs_;
  int rows_ = 0;
  int rowHeight_ = 0;
};

}  // namespace kiv
