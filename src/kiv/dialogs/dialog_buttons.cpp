/*
 * Draws a push button in three layers (the surround, a rounded face, then the caption with a
 * dotted focus frame) and turns a click into a posted WM_COMMAND. DialogButton does the painting
 * and asks CurrentFace() for colours, corner size and focus inset, so a subclass changes the look
 * without painting. The face is worked out anew at each paint, so hover, enabling and focus show
 * only after a repaint.
 */
#include "kiv/dialogs/dialog_buttons.h"

#include <QPainter>

#include "kiv/forms/captions.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

constexpr int kFaceInset = 2;

}  // namespace

DialogButton::DialogButton(QWidget* parent, int id, std::string_view caption)
    : QPushButton(To_QString(caption), parent), MessageTarget(this, id) {
  SetTabStop(true);
  setAutoDefault(false);
  // Makes Qt repaint as the pointer enters or leaves; FaceFrom reads underMouse() only while
  // painting.
  setAttribute(Qt::WA_Hover);
  setFont(Get_Style_Font("formato08a", "cuerpo-boton")->font);
  connect(this, &QPushButton::clicked, [this] {
    // Posted, so the click handler can return before the command ends the dialog and destroys this
    // button.
    Post_Message(TopLevelTarget().Handle(), WM_COMMAND, ControlId(), Handle_Number(Handle()));
  });
}

char DialogButton::Mnemonic() const { return Mnemonic_Of(From_QString(text())); }

DialogButton::Face DialogButton::FaceFrom(const ButtonColorSet& colours, ButtonRole role) const {
  const ColourPair resting = role == ButtonRole::Primary ? colours.primary : colours.plain;
  const ColourPair hot = role == ButtonRole::Primary ? colours.primaryHot : colours.plainHot;
  return {.colours = underMouse() ? hot : resting, .surround = colours.surround};
}

void DialogButton::paintEvent(QPaintEvent*) {
  const Face face = CurrentFace();
  QPainter painter(this);
  if (face.surround != kColourNone) painter.fillRect(rect(), To_QColor(face.surround));

  // Without a scheme the face has the dialog's own colour, and needs an outline to be seen.
  const bool blendsIn = face.colours.back == face.surround ||
                        face.colours.back == System_Colour(SystemColour::ButtonFace);
  painter.setPen(
      To_QColor(blendsIn ? System_Colour(SystemColour::ButtonShadow) : face.colours.back));
  painter.setBrush(To_QColor(face.colours.back));
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, the one-pixel pen covers whole pixels: a 66 by 18 button is outlined from 0.5
  // to 65.5 and 17.5. The corner size is a diameter, so 4 gives a radius of 2.
  const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(outline, face.cornerSize / 2.0, face.cornerSize / 2.0);
  // However round the corners, the face is whole two pixels in.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect().adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset),
                   To_QColor(face.colours.back));

  painter.setPen(To_QColor(face.colours.text));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());

  // The toolkit's focus decides, not Qt's hasFocus(); OnFocusGained and OnFocusLost ask for the
  // repaint.
  if (Focus_Window() != Handle()) return;
  painter.setPen(QPen(To_QColor(face.colours.text), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  const int inset = face.focusInset;
  painter.drawRect(outline.adjusted(inset, inset, -inset, -inset));
}

DialogButton::Face CButtonEx::CurrentFace() const {
  constexpr int kCornerSize = 4;
  Face face = FaceFrom(colours_, role_);
  face.cornerSize = kCornerSize;
  return face;
}

DialogButton::Face OurCButton::CurrentFace() const {
  Face face = CButtonEx::CurrentFace();
  face.cornerSize = Runtime_Settings().colourRadius[0];
  face.focusInset = kEdgeSize;
  return face;
}

void OurCButton::enterEvent(QEnterEvent* event) {
  // Only within the active window, so crossing the modeless chooser while working elsewhere
  // doesn't take the focus.
  if (Active_Window() == TopLevelTarget().Handle()) Set_Focus(Handle());
  CButtonEx::enterEvent(event);
}

DialogButton::Face CColorButton::CurrentFace() const {
  // The surround stays kColourNone and the corner size 0: nothing is filled behind a square face.
  return {.colours = isEnabled() ? colours_.enabled : colours_.disabled,
          .focusInset = kDialogFrameSize};
}

}  // namespace kiv
