// The run-time's own pictures. They are drawn, not stored, so they stay sharp on dense screens.
#pragma once

class QImage;

namespace kiv {

enum class OwnPicture : int {
  // 13 pixels square, the radio buttons 12
  CheckOn = 158,
  CheckDisabledOn = 159,
  CheckDisabledOff = 160,
  CheckPressedOn = 161,
  CheckOff = 162,
  CheckPressedOff = 163,
  RadioOn = 164,
  RadioDisabledOn = 165,
  RadioDisabledOff = 166,
  RadioPressedOn = 167,
  RadioOff = 168,
  RadioPressedOff = 169,

  // A chart's zoom button, 19 by 33: plain, and with its lower or its upper half lit.
  Zoom = 205,
  ZoomOut = 206,
  ZoomIn = 207,

  // The rest are 16 pixels square.
  ListView = 197,
  NewFolder = 198,
  ParentFolder = 199,
  Application = 203,
  ArrowUp = 221,
  ArrowUpHot = 222,
  ArrowDown = 223,
  ArrowDownHot = 224,
  ArrowLeft = 225,
  ArrowLeftHot = 226,
  ArrowRight = 227,
  ArrowRightHot = 228,
};

// On a transparent ground, at the screen's density. Null for any other number.
QImage Own_Picture(OwnPicture picture);

// The same, exactly that many device pixels wide.
QImage Own_Picture(OwnPicture picture, int pixels);

}  // namespace kiv
