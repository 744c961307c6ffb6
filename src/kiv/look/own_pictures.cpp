/*
 * Draws check boxes, radio buttons, arrows, zoom buttons and small icons with QPainter, at the
 * width asked for. The one-argument Own_Picture picks a width from the screen's density and calls
 * the other, which clears an image, scales the painter and lets Draw_Picture choose a drawing
 * routine. The routines count in the picture's natural units, so their coordinates hold at every
 * scale. Check boxes and radio buttons take the system colours of the moment, so an image made
 * before a change of skin keeps the old ones.
 */
#include "kiv/look/own_pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kCheckSize = 13;
constexpr int kRadioSize = 12;
constexpr int kIconSize = 16;
constexpr QSize kZoomButtonSize(19, 33);

const QColor kInk(64, 72, 84);
const QColor kAccent(0, 104, 190);
const QColor kFolderYellow(244, 196, 88);
const QColor kZoomButtonEdge(150, 158, 172);
const QColor kZoomButtonFace(244, 246, 250);

enum class Mark { Off, On };
enum class Face { Plain, Pressed, Disabled };
enum class Sign { None, Minus, Plus };

// Relies on Zoom, ZoomOut and ZoomIn being consecutive, 205 to 207; a zoom picture numbered
// elsewhere would be given a square image.
bool Is_Zoom_Button(OwnPicture picture) {
  return picture >= OwnPicture::Zoom && picture <= OwnPicture::ZoomIn;
}

// The order of the tests counts: check boxes end at 163, radio buttons at 169, and what lies above
// is an icon. Zoom buttons are taken out first, or 205 would be measured as 16 wide instead of 19.
int Natural_Size(OwnPicture picture) {
  if (Is_Zoom_Button(picture)) return kZoomButtonSize.width();
  if (picture <= OwnPicture::CheckPressedOff) return kCheckSize;
  return picture <= OwnPicture::RadioPressedOff ? kRadioSize : kIconSize;
}

QPen Stroke(const QColor& colour, qreal width) {
  return {colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
}

// Sets the pen and brush of a check box's or radio button's well, and answers its mark's colour.
QColor Prepare_Well(QPainter& painter, Face face) {
  auto system = [](SystemColour index) { return To_QColor(System_Colour(index)); };
  // Pressed and Disabled share the Light ground; Disabled differs by using ButtonShadow for both
  // the edge and the mark.
  const bool disabled = face == Face::Disabled;
  painter.setPen(system(disabled ? SystemColour::ButtonShadow : SystemColour::DarkShadow));
  painter.setBrush(system(face == Face::Plain ? SystemColour::Window : SystemColour::Light));
  return system(disabled ? SystemColour::ButtonShadow : SystemColour::WindowText);
}

void Draw_Check(QPainter& painter, Mark mark, Face face) {
  const QColor ink = Prepare_Well(painter, face);
  // The half-unit inset puts the one-unit pen on whole pixels at natural size: the outline runs
  // from 0.5 to 12.5 and covers 0 to 13.
  painter.drawRect(QRectF(0.5, 0.5, kCheckSize - 1, kCheckSize - 1));
  if (mark == Mark::Off) return;
  painter.setPen(Stroke(ink, 1.6));
  painter.drawPolyline(QPolygonF({{3, 6.8}, {5.4, 9.4}, {10, 3.6}}));
}

void Draw_Radio(QPainter& painter, Mark mark, Face face) {
  const QPointF centre(kRadioSize / 2.0, kRadioSize / 2.0);
  const QColor ink = Prepare_Well(painter, face);
  painter.drawEllipse(centre, 5.5, 5.5);
  if (mark == Mark::Off) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(centre, 2.8, 2.8);
}

// Draws an upward arrow about the origin and lets the painter turn it. Qt's angles run clockwise
// on screen, so 90 carries the tip from (0, -5.5) to (5.5, 0). The painter stays moved and turned
// for whatever is drawn next.
void Draw_Arrow(QPainter& painter, int degreesFromUp, const QColor& colour) {
  painter.translate(kIconSize / 2, kIconSize / 2);
  painter.rotate(degreesFromUp);
  painter.setPen(Stroke(colour, 2));
  painter.drawLine(QPointF(0, 5.5), QPointF(0, -5));
  painter.drawPolyline(QPolygonF({{-4.5, -1}, {0, -5.5}, {4.5, -1}}));
}

// Uses the pen that the caller left, which for the new folder is the one Draw_Folder sets last.
void Draw_Sign(QPainter& painter, QPointF centre, Sign sign) {
  constexpr qreal kArm = 2.2;
  if (sign != Sign::None) painter.drawLine(centre - QPointF(kArm, 0), centre + QPointF(kArm, 0));
  if (sign == Sign::Plus) painter.drawLine(centre - QPointF(0, kArm), centre + QPointF(0, kArm));
}

// One button: its upper half zooms in and its lower half out. `hot` is the half under the mouse.
void Draw_Zoom_Button(QPainter& painter, Sign hot) {
  const QRectF face = QRectF({}, kZoomButtonSize).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Stroke(kZoomButtonEdge, 1));
  painter.setBrush(kZoomButtonFace);
  painter.drawRoundedRect(face, 3, 3);
  painter.drawLine(QPointF(face.left(), face.center().y()),
                   QPointF(face.right(), face.center().y()));
  // `down` is the way the chevron points, with y growing downwards. The upper middle is 16.5 - 8 =
  // 8.5, and its chevron goes from 10.5 up to 6.5 and back. Sign::None matches neither half, so
  // both get the thin ink pen.
  for (const auto& [half, down] : {std::pair{Sign::Plus, -1.0}, {Sign::Minus, 1.0}}) {
    const QPointF middle = face.center() + QPointF(0, down * face.height() / 4);
    painter.setPen(half == hot ? Stroke(kAccent, 2.4) : Stroke(kInk, 1.4));
    painter.drawPolyline(QPolygonF({middle + QPointF(-4, -2 * down), middle + QPointF(0, 2 * down),
                                    middle + QPointF(4, -2 * down)}));
  }
}

void Draw_Folder(QPainter& painter) {
  painter.setPen(kFolderYellow.darker());
  painter.setBrush(kFolderYellow);
  painter.drawPolygon(
      QPolygonF({{0.5, 2.5}, {6, 2.5}, {7.5, 4.5}, {15.5, 4.5}, {15.5, 13.5}, {0.5, 13.5}}));
  // For the sign or chevron that Draw_Picture adds on top.
  painter.setPen(Stroke(kInk, 1.3));
}

void Draw_List(QPainter& painter) {
  for (int top : {2, 7, 12}) {
    painter.fillRect(1, top, 3, 3, kAccent);
    painter.fillRect(6, top + 1, 9, 1, kInk);
  }
}

// Three rising bars on a rounded tile.
void Draw_Application(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  painter.drawRoundedRect(QRectF(0, 0, kIconSize, kIconSize), 3, 3);
  // The bars share a foot at 13: 9 + 4, 6 + 7 and 3 + 10.
  painter.fillRect(3, 9, 2, 4, Qt::white);
  painter.fillRect(7, 6, 2, 7, Qt::white);
  painter.fillRect(11, 3, 2, 10, Qt::white);
}

bool Draw_Picture(QPainter& painter, OwnPicture picture) {
  using enum OwnPicture;
  // clang-format off
  switch (picture) {
    case CheckOn:          Draw_Check(painter, Mark::On, Face::Plain);     return true;
    case CheckOff:         Draw_Check(painter, Mark::Off, Face::Plain);    return true;
    case CheckPressedOn:   Draw_Check(painter, Mark::On, Face::Pressed);   return true;
    case CheckPressedOff:  Draw_Check(painter, Mark::Off, Face::Pressed);  return true;
    case CheckDisabledOn:  Draw_Check(painter, Mark::On, Face::Disabled);  return true;
    case CheckDisabledOff: Draw_Check(painter, Mark::Off, Face::Disabled); return true;
    case RadioOn:          Draw_Radio(painter, Mark::On, Face::Plain);     return true;
    case RadioOff:         Draw_Radio(painter, Mark::Off, Face::Plain);    return true;
    case RadioPressedOn:   Draw_Radio(painter, Mark::On, Face::Pressed);   return true;
    case RadioPressedOff:  Draw_Radio(painter, Mark::Off, Face::Pressed);  return true;
    case RadioDisabledOn:  Draw_Radio(painter, Mark::On, Face::Disabled);  return true;
    case RadioDisabledOff: Draw_Radio(painter, Mark::Off, Face::Disabled); return true;
    case ArrowUp:          Draw_Arrow(painter, 0, kInk);                   return true;
    case ArrowUpHot:       Draw_Arrow(painter, 0, kAccent);                return true;
    case ArrowRight:       Draw_Arrow(painter, 90, kInk);                  return true;
    case ArrowRightHot:    Draw_Arrow(painter, 90, kAccent);               return true;
    case ArrowDown:        Draw_Arrow(painter, 180, kInk);                 return true;
    case ArrowDownHot:     Draw_Arrow(painter, 180, kAccent);              return true;
    case ArrowLeft:        Draw_Arrow(painter, 270, kInk);                 return true;
    case ArrowLeftHot:     Draw_Arrow(painter, 270, kAccent);              return true;
    case Zoom:             Draw_Zoom_Button(painter, Sign::None);          return true;
    case ZoomOut:          Draw_Zoom_Button(painter, Sign::Minus);         return true;
    case ZoomIn:           Draw_Zoom_Button(painter, Sign::Plus);          return true;
    case ListView:         Draw_List(painter);                             return true;
    case Application:      Draw_Application(painter);                      return true;
    // clang-format on
    case NewFolder:
      Draw_Folder(painter);
      Draw_Sign(painter, {8, 9}, Sign::Plus);
      return true;
    case ParentFolder:
      Draw_Folder(painter);
      painter.drawPolyline(QPolygonF({{5, 10.5}, {8, 7.5}, {11, 10.5}}));
      return true;
  }
  // OwnPicture can hold any int; a number without a case ends here and makes Own_Picture return a
  // null image.
  return false;
}

}  // namespace

QImage Own_Picture(OwnPicture picture, int pixels) {
  // Integer division rounds the height down: 38 pixels wide gives 66 high, and 20 gives 34.
  const int height = Is_Zoom_Button(picture)
                         ? pixels * kZoomButtonSize.height() / kZoomButtonSize.width()
                         : pixels;
  QImage image(pixels, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, and the drawings leave some of them untouched.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The width sets the scale in both directions: a check box of 26 pixels is drawn at 26 / 13 = 2.
  const qreal scale = static_cast<qreal>(pixels) / Natural_Size(picture);
  painter.scale(scale, scale);
  const bool known = Draw_Picture(painter, picture);
  painter.end();
  return known ? image : QImage();
}

QImage Own_Picture(OwnPicture picture) {
  // Rounds up, so at a density of 1.25 a check box is drawn 26 pixels wide and marked as density
  // 2, which keeps it 13 logical units wide. Without an application there is no screen to ask, and
  // 1 is used.
  const int density = qGuiApp ? static_cast<int>(std::ceil(qGuiApp->devicePixelRatio())) : 1;
  QImage image = Own_Picture(picture, Natural_Size(picture) * density);
  image.setDevicePixelRatio(density);
  return image;
}

}  // namespace kiv
