/*
 * Hands a message's values to an outside library that asks for them one at a time through a
 * callback. The arguments carry a pointer to the values gathered beforehand and the address of the
 * callback, which answers with a value and a name, a skip or an end. The library's result then
 * decides whether the output length stands or becomes 0.
 */
#include "qz/interpreter/message_fields/fpml.h"

#include <algorithm>

#include "platform/paths.h"
#include "qz/base/language.h"
#include "qz/base/library_call.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

// English for Portuguese too.
constexpr LocalText kFieldFailed = {"Error {}. El error se produjo en el campo {}",
                                    "Error {}. The error ocurred in the {} field ",
                                    "Error {}. The error ocurred in the {} field "};

struct MessageValues {
  std::vector<ItemDesc> items;
  std::string_view area;
};

// Cuts the text to size - 1 bytes so that the closing zero fits: a value of 5000 bytes leaves 4095
// in the 4096 byte buffer.
void Copy_Text(char* buffer, size_t size, std::string_view text) {
  buffer[text.copy(buffer, size - 1)] = '\0';
}

FpmlFieldStatus Give_Field(const MessageValues& message, const FpmlFieldRequest& request) {
  if (request.index < 1 || static_cast<size_t>(request.index) > message.items.size()) {
    return FpmlFieldStatus::End;
  }
  const size_t position = request.index - 1;
  const ItemDesc& item = message.items[position];
  // An item with the nonzero id of its predecessor is left out: of ids 7, 7, 9 the second is
  // skipped and the third is given.
  const bool sharesId = position > 0 && item.id != 0 && message.items[position - 1].id == item.id;
  if (item.IsArray() || sharesId) return FpmlFieldStatus::Skip;
  std::string text;
  const RuntimeError error =
      Value_To_Text(message.area.substr(item.offset, item.length), item, text);
  if (Failed(error)) {
    Trace(LogDetailFlags::Messages, "TRADEXML");
    Log_Error(Localized_Format(kFieldFailed, Error_Number(error), item.name));
    Raise_Runtime_Error(error);
    return FpmlFieldStatus::End;
  }
  Copy_Text(request.value, FpmlFieldRequest::kValueSize, text);
  Copy_Text(request.name, FpmlFieldRequest::kNameSize, item.name);
  return FpmlFieldStatus::Given;
}

void On_Field_Request(const void* message, FpmlFieldRequest* request) {
  request->status = Give_Field(*static_cast<const MessageValues*>(message), *request);
}

// An unknown number or an unreachable area gives no items, so a request is answered with End; the
// library is called all the same.
MessageValues Values_Of(int number) {
  const MessageDef* message = Find_Message(number);
  const std::span<char> area = message != nullptr ? Message_Area(*message) : std::span<char>();
  if (area.empty()) return {};
  return {Message_Items(*message), {area.data(), area.size()}};
}

}  // namespace

uint32_t Mens_Obtain_FpML(int number, std::string_view document, std::span<char> output,
                          uint32_t& length) {
  // The arguments hold bare pointers into these strings and values, so they stay in locals until
  // the call has returned.
  const std::string folder = System_Path_File("tradexml");
  const std::string nativeFolder = Native_Path(folder);
  const std::string documentText(document);
  const MessageValues values = Values_Of(number);
  const auto room = static_cast<uint32_t>(output.size());
  length = room;
  FpmlArguments arguments{&values, documentText.c_str(), nativeFolder.c_str(), output.data(),
                          &length, On_Field_Request};

  const std::optional<int> status =
      Call_Library_Proc_Cached(folder + "\\tradexml.dll", "TRADEXML_Obtain_FpML", &arguments);
  // Success needs a call that took place and a zero in the low 16 bits; the upper half of the
  // status is ignored.
  if (status && static_cast<uint16_t>(*status) == 0) {
    length = std::min(length, room);
    return 1;
  }
  length = 0;
  Trace(LogDetailFlags::Fix, "FpML Error:");
  Trace(LogDetailFlags::Messages, "{} {} {}", document, folder,
        Until_Nul({output.data(), output.size()}));
  if (!status) Raise_Runtime_Error(RuntimeError::LibraryFunctionNotFound);
  return 1;
}

}  // namespace kiv
