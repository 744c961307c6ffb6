// The push buttons of the run-time's own dialogs, painted in the scheme's colours. A click posts
// WM_COMMAND with the button's id to its top-level window.
#pragma once

#include <QPushButton>
#include <string_view>

#include "kiv/dialogs/dialog_colours.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {

enum class ButtonRole { Plain, Primary };

class DialogButton : public QPushButton, public MessageTarget {
 public:
  static constexpr int kHeight = 18;

  DialogButton(QWidget* parent, int id, std::string_view caption);

  char Mnemonic() const override;
  void OnMnemonic() override { click(); }
  void OnFocusGained(WindowHandle) override { update(); }
  void OnFocusLost(WindowHandle) override { update(); }

 protected:
  struct Face {
    ColourPair colours;
    Colour surround = kColourNone;
    int cornerSize = 0;
    int focusInset = 1;
  };

  virtual Face CurrentFace() const = 0;
  Face FaceFrom(const ButtonColorSet& colours, ButtonRole role) const;

  void paintEvent(QPaintEvent* event) override;
};

// Of the message dialog.
class CButtonEx : public DialogButton {
 public:
  CButtonEx(QWidget* parent, int id, std::string_view caption, const ButtonColorSet& colours,
            ButtonRole role)
      : DialogButton(parent, id, caption), colours_(colours), role_(role) {}

 protected:
  Face CurrentFace() const override;

 private:
  ButtonColorSet colours_;
  ButtonRole role_;
};

// Of the column chooser, which gives it its font. It takes the focus when the pointer crosses it.
class OurCButton : public CButtonEx {
 public:
  using CButtonEx::CButtonEx;

 protected:
  Face CurrentFace() const override;
  void enterEvent(QEnterEvent* event) override;
};

// Of the file dialog.
class CColorButton : public DialogButton {
 public:
  CColorButton(QWidget* parent, int id, std::string_view caption, const ButtonStateColours& colours)
      : DialogButton(parent, id, caption), colours_(colours) {}

 protected:
  Face CurrentFace() const override;

 private:
  ButtonStateColours colours_;
};

}  // namespace kiv
