#include "kiv/services/capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QScreen>

#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/file.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

int Save_Picture(const QPixmap& picture, std::string_view file) {
  QByteArray format = QByteArray::fromStdString(Lower_Copy(Find_Extension(file))).mid(1);
  if (!QImageWriter::supportedImageFormats().contains(format)) format = "bmp";
  QBuffer encoded;
  if (!picture.save(&encoded, format.constData()))
    return Error_Number(RuntimeError::LibraryFunctionNotFound);
  return Number_Of(Replace_File(Native_Path(file), encoded.data().toStdString()));
}

}  // namespace

int Capture_Window_Image(std::string_view windowName, std::string_view file) {
  const ObjectPtr definition = Get_Object_Def_By_Name(windowName);
  const WindowObjectPtr window = definition ? Find_Window_Object(definition->id) : nullptr;
  if (window == nullptr) return Error_Number(RuntimeError::WindowNotOpen);
  if (window->Form() == nullptr || !window->Form()->HasWindow()) return 0;
  return Save_Picture(window->Form()->grab(), file);
}

int Capture_Screen_Image(std::string_view file) {
  QScreen* screen = Start_Toolkit() ? QGuiApplication::primaryScreen() : nullptr;
  if (screen == nullptr) return Error_Number(RuntimeError::LibraryFunctionNotFound);
  return Save_Picture(screen->grabWindow(), file);
}

}  // namespace kiv
