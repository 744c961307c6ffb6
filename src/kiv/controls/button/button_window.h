// The window of a button: its colours, the mouse, and the messages that reach it. It paints only
// what its control has evaluated beforehand, since painting must not run program code.
#pragma once

#include <QAbstractButton>

#include "kiv/controls/button/button_images.h"
#include "kiv/look/change_highlight.h"
#include "kiv/look/colour_requests.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

class CVentanaControlBoton;

class Our_CButton : public QAbstractButton, public MessageTarget {
 public:
  Our_CButton(QWidget* parent, CVentanaControlBoton& owner);

  void ShowCaption(const std::string& caption);
  const QString& Caption() const { return caption_; }
  void Enable(bool enabled, bool tabStop);
  // As the keyboard does: the click comes through the queue.
  void Click();

  // These two evaluate a style, which can run program code. The first gives the resting colours.
  ColourPair UpdateColours();
  void AnimateColour();
  // For its state, with effects and animations.
  ColourPair ShownColours() const;

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  bool PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) override;
  void OnFocusGained(WindowHandle previous) override;
  void OnFocusLost(WindowHandle next) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Press(const QMouseEvent& event, uint32_t message);
  void ReleaseLeft();
  int64_t OnEffect(Message& message);
  int64_t OnAnimation(Message& message);

  // In button_painting.cpp
  ButtonState State() const;
  bool HasOwnFocus() const;
  bool DrawsItself() const;
  void PaintFace(QPainter& painter) const;
  void PaintPicture(QPainter& painter) const;
  void PaintCaption(QPainter& painter, const QRect& area, Qt::Alignment alignment) const;
  void PaintGlyph(QPainter& painter) const;
  void DrawBorder(QPainter& painter) const;
  void DrawFocusFrame(QPainter& painter, const QRect& frame) const;
  Qt::Alignment PushAlignment() const;

  CVentanaControlBoton& owner_;
  std::string captionText_;
  QString caption_;
  ColourPair resting_;
  ColourPair hot_;
  ColourPair pressed_;
  bool backIsDefined_ = false;
  bool leftButtonHeld_ = false;
  std::optional<ChangeHighlight> highlight_;
  int32_t animation_ = 0;  // the sequence number of the one that is running
  Colour animationColour_ = kColourNone;
};

}  // namespace kiv
