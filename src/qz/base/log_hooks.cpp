#include "qz/base/log_hooks.h"

#include "qz/base/runtime_error.h"
#include "qz/base/trace_log.h"

namespace kiv {

LogHooks& Log_Hooks() {
  static auto* hooks = new LogHooks;  // never destroyed: threads may log while the process exits
  return *hooks;
}

void File_Error_Hook(std::string_view text) {
  const auto& post = Log_Hooks().postText;
  if (post && Get_Error_Logging() != ErrorLogging::Off) post("MEM", text);
}

void Storage_Open_Error_Hook() {
  const auto& text = Log_Hooks().messageText;
  if (text) Log_Error_Value(text(static_cast<int>(RuntimeError::RebuildingFile)), 1);
}

}  // namespace kiv
