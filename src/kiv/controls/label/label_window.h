// The window of a label: it paints the text and answers the messages that reach the label.
#pragma once

#include <QLabel>
#include <optional>
#include <string>

#include "kiv/controls/label/label_text.h"
#include "kiv/look/change_highlight.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class CVentanaControlTexto;

class Our_CStatic : public QLabel, public MessageTarget {
 public:
  Our_CStatic(QWidget* parent, CVentanaControlTexto& owner);

  // The rectangle's left edge is where the anchor goes. A hidden label is parked out of sight.
  void PlaceAligned(LabelAlignment anchor, const Rect& rect, bool hidden);

  void SetText(std::string text, LabelAlignment alignment);
  // Breaks the paths of a multi-line label again, for its present width.
  void FitPathText();

  // These three evaluate a style, which can run program code.
  ColourPair UpdateColours();
  void ShowValueChange();
  void AnimateColour();

  // With effects and animations. The background is kColourTransparent when the parent shows.
  ColourPair ShownColours() const;
  const ChangeHighlight::Parts* ShownChange() const;

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  char Mnemonic() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ObjectItem& Item() const;
  bool IsBoxed() const;
  Colour SolidBackground() const;
  int64_t OnEffect(Message& message);
  int64_t OnAnimation(Message& message);

  QRect TextArea() const;
  int TextFlags() const;
  void PaintBox(QPainter& painter) const;
  void PaintChange(QPainter& painter, const ChangeHighlight::Parts& change) const;

  CVentanaControlTexto& owner_;
  std::string text_;  // before its paths were broken
  LabelAlignment alignment_ = LabelAlignment::Left;
  ColourPair colours_;
  std::optional<ChangeHighlight> highlight_;
  int32_t animation_ = 0;  // the sequence number of the one that is running
  Colour animationColour_ = kColourNone;
};

}  // namespace kiv
