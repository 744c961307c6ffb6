// The window of a data-entry field. It shows the picture edit and passes it every key, character
// and paste; it edits nothing itself. A list's arrow, and rows that are always open, lie inside it.
//
// field_window.cpp paints; field_window_input.cpp takes keys, the mouse and messages.
#pragma once

#include <QBasicTimer>
#include <QWidget>

#include "kiv/controls/field/edit_view.h"
#include "kiv/toolkit/colour.h"
#include "kiv/toolkit/message_target.h"

class QScrollBar;

namespace kiv {

class CVentanaControlCampo;

class FieldWindow : public QWidget, public MessageTarget {
 public:
  FieldWindow(QWidget* parent, CVentanaControlCampo& field, const EditView::Format& format);

  void AddScrollBar();
  // The edit's text, selection or mode, or the window's size, has changed.
  void ShowEdit();

  // The edit with its frame and its arrow.
  QRect BoxRect() const;
  QRect ArrowRect() const;
  QRect TextRect() const;

  std::optional<int64_t> OnMessage(Message& message) override;
  bool PreTranslateKey(KeyStroke& stroke, MessageTarget& focus) override;
  bool WantsKey(const KeyStroke&) override { return true; }
  bool OnKey(const KeyStroke& stroke) override;
  void OnFocusGained(WindowHandle previous) override;
  void OnFocusLost(WindowHandle next) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  CPicEdit& Edit() const;
  bool ShowsCaret() const;
  QRect CaretRect() const;
  void PaintFrame(QPainter& painter, Colour back);
  void PaintImageText(QPainter& painter, Colour text);

  bool RunClipboardKey(const KeyStroke& stroke);
  void MoveCaretFreely(EditKey key, Modifiers modifiers);
  void TypeText(const QString& text);
  void AfterInput();
  bool IsTakenByProgram(const QMouseEvent& event);
  void PasteSelection();
  void ShowContextMenu(QPoint onScreen);
  std::optional<int64_t> OnEditMessage(Message& message);
  std::optional<int64_t> OnListMessage(const Message& message);
  int64_t OnEffectMessage(Message& message);
  int64_t OnFlashMessage(Message& message);
  int64_t GiveText(Message& message, bool asNumber);

  CVentanaControlCampo& field_;
  EditView view_;
  QScrollBar* scrollBar_ = nullptr;
  QBasicTimer blink_;
  bool caretLit_ = false;
  bool dragging_ = false;
  bool justEntered_ = false;  // no click since the mouse brought the focus here
  int wheelAngle_ = 0;
};

}  // namespace kiv
