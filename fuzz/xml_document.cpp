// Any text as an XML document: it is refused with a reason, or can be read and written out.
#include "qz/base/xml/xml_document.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::XmlDocument document;
  if (!document.LoadText({reinterpret_cast<const char*>(data), size})) {
    if (document.Root() || document.ParseErrorText().empty()) std::abort();
    return 0;
  }
  document.Root().GetText();
  document.Root().Attributes();
  std::ostringstream text;
  if (!document.WriteXml(text)) std::abort();
  return 0;
}
