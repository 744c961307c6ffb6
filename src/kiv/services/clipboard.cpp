#include "kiv/services/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "kiv/forms/window_list.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/toolkit.h"
#include "qz/base/start_configuration.h"
#include "qz/builtins/system_details.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {

std::optional<std::string> Clipboard_Get_Text() {
  if (!Start_Toolkit()) return std::nullopt;
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return std::nullopt;
  return From_QString(text.left(Start_Configuration().secondTextLength));
}

bool Clipboard_Set_Text(std::string_view text) {
  if (Main_Window_Handle() == WindowHandle::None) return false;
  QGuiApplication::clipboard()->setText(To_QString(Cut_To_Line(text)));
  return true;
}

void Install_Clipboard() {
  Register_Detail("TEXTO_CLIPBOARD", [](std::string_view) {
    const auto text = Clipboard_Get_Text();
    return DetailAnswer{text.has_value(), text.value_or("")};
  });
  Register_Detail("PONER_TEXTO_CLIPBOARD",
                  [](std::string_view text) { return DetailAnswer{Clipboard_Set_Text(text)}; });
}

}  // namespace kiv
