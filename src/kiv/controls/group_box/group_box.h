// A titled frame around the members of a container. One that is a single row high is a titled rule
// instead, and one that is a single column wide an upright rule.
#pragma once

#include "kiv/forms/control.h"

namespace kiv {

// A sibling of the members, behind them and transparent to the mouse.
class Our_GroupBox : public QWidget, public MessageTarget {
 public:
  Our_GroupBox(QWidget* parent, CVentanaControl& owner);

  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }
  // Evaluates the container's style, which can run program code.
  void ResolveColours();

  std::optional<int64_t> OnMessage(Message& message) override;
  char Mnemonic() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TitleRect() const;
  void PaintOutline(QPainter& painter) const;
  void PaintRule(QPainter& painter) const;

  CVentanaControl& owner_;
  std::string title_;
  ColourPair colours_;
  Colour border_ = kColourUndefined;
};

class CVentanaGroupBox : public CVentanaControl {
 public:
  using CVentanaControl::CVentanaControl;

  void Create() override;
  void Redisplay(int argument = 0) override;
  void ApplyStyle() override;
  void Layout() override;

 private:
  Rect FrameRect();
  void PlaceFrame(Rect frame);

  Our_GroupBox* box_ = nullptr;
};

}  // namespace kiv
