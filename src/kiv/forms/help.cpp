#include "kiv/forms/help.h"

#include <QDesktopServices>
#include <QUrl>

#include "kiv/forms/event_dispatch.h"
#include "kiv/toolkit/qt_conversions.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "qz/base/start_configuration.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

// Takes the document and the topic; non-zero is failure.
using HelpGenerator = int16_t(const char*, const char*);

std::string Topic_Of(const ObjectDef& definition) {
  std::string topic = definition.name.empty() ? "General" : definition.name;
  if (!definition.IsItem() && definition.container.linkedObject != 0) {
    if (const ObjectPtr menu = Get_Object_Def(definition.container.linkedObject)) {
      topic += "." + menu->name;
    }
  }
  return topic;
}

fs::path Help_File() { return Native_Path(System_Path_File(Program_Header().helpFile)); }

// The text of the failure; empty when it worked.
std::string_view Run_Help_Generator(const std::string& topic) {
  SharedLibrary library;
  library.Load("QZHLPGEN.DLL");
  if (!library.IsLoaded()) return "QZHLPGEN.DLL is not accessible";
  HelpGenerator* generator = library.Find<HelpGenerator>("Access_Word");
  if (generator == nullptr) return "An updated version of QZHLPGEN.DLL is required";
  if (generator(Help_File().replace_extension(".rtf").c_str(), topic.c_str()) != 0) {
    return "Word 7.0 must be installed and accessible to this process";
  }
  return {};
}

}  // namespace

std::optional<std::string> Get_Help_Topic(const ObjectDef& definition) {
  if (Program_Header().helpFile.empty() || definition.name.starts_with('?')) return std::nullopt;
  if (Run_Global_Key(VK_F1) == kKeyTaken) return std::nullopt;
  return Topic_Of(definition);
}

void Show_Help(const ObjectDef& definition) {
  const auto topic = Get_Help_Topic(definition);
  if (!topic) return;
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(fs::absolute(Help_File()).string()));
  url.setFragment(To_QString(*topic), QUrl::DecodedMode);
  QDesktopServices::openUrl(url);
}

int Show_Context_Help(const ObjectDef& definition) {
  if (Program_Header().helpFile.empty()) return kKeyNotFound;
  if (Run_Global_Key(kContextHelpKey) == kKeyTaken) return kKeyTaken;
  if (const auto failure = Run_Help_Generator(Topic_Of(definition)); !failure.empty()) {
    Show_Tip_Text(failure);
  }
  return kKeyTaken;
}

}  // namespace kiv
