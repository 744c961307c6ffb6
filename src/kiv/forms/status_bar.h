// The strip at the foot of the main window: a part for messages, and the clock at its right. When
// the bar is hidden, or the window is an app bar, the clock has the only part.
#pragma once

#include <QWidget>
#include <string_view>
#include <vector>

#include "kiv/toolkit/colour.h"

namespace kiv {

class Ventana;

class Our_CStatusBar : public QWidget {
 public:
  // The bar's own frame, and the room it leaves between parts.
  static constexpr int kBorderWidth = 2;
  static constexpr int kGap = 2;
  static constexpr int kFrameTop = 2;
  // The bar keeps the text of a part that it draws itself.
  static constexpr size_t kOwnTextLength = 259;

  explicit Our_CStatusBar(Ventana& owner);

  // From the bar's width: see the header's first lines.
  void LayoutParts();
  // The right edge of each part; the last one runs to the end of the bar.
  const std::vector<int>& PartEdges() const { return edges_; }
  QRect PartRect(size_t part) const;

  // Beyond the last part, it does nothing. A part that the bar draws itself keeps its text in the
  // bar's own buffer, and has it centred in the owner's colours.
  void SetPartText(size_t part, std::string_view text, bool ownerDrawn);
  QString PartText(size_t part) const;
  bool IsOwnerDrawn(size_t part) const;

  // The part for messages, which the clock has to itself while the bar is hidden or the window is
  // an app bar: there, nothing shows.
  void SetMessage(std::string_view text);
  QString Message() const;

  // The clock's part, drawn by the bar while a skin is loaded.
  size_t ClockPart() const;
  void SetClockText(std::string_view text);
  QString ClockText() const { return PartText(ClockPart()); }

  // Inside the bar's frame; under a skin it covers the frame too, up to the bar's edges.
  QRect ContentRect() const;

  // After a change of skin or scheme.
  void ResolveColours();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Part {
    QString text;
    bool ownerDrawn = false;
  };

  int ClockWidth() const;
  void DrawOwnPart(QPainter& painter, QRect rect, const QString& text) const;
  void DrawPart(QPainter& painter, const QRect& rect, const QString& text, bool last) const;

  Ventana& owner_;
  std::vector<int> edges_;
  std::vector<Part> parts_;
  QString ownText_;  // of the part drawn by the bar
  Colour frameColour_ = kColourUndefined;
};

}  // namespace kiv
