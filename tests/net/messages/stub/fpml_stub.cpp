// Stands in for the outside FpML module: one element for each field that it is given.
#include <string>

#include "qz/interpreter/message_fields/fpml.h"

extern "C" int TRADEXML_Obtain_FpML(kiv::FpmlArguments* arguments) {
  char value[kiv::FpmlFieldRequest::kValueSize];
  char name[kiv::FpmlFieldRequest::kNameSize];
  std::string document = arguments->document;
  for (int32_t index = 1;; ++index) {
    kiv::FpmlFieldRequest request{value, name, {}, index};
    arguments->field(arguments->message, &request);
    if (request.status == kiv::FpmlFieldStatus::End) break;
    if (request.status == kiv::FpmlFieldStatus::Given) {
      document += std::string("<") + name + ">" + value;
    }
  }
  if (document.size() > *arguments->length) return 1;
  *arguments->length = document.copy(arguments->output, document.size());
  return 0;
}
