/*
 * Serves a request that a browser sends from a report page: finds the element it names, brings
 * back the state the page had, takes the values of the query and runs the keys of the target.
 * Serve does these steps in that order and returns a refusal text at the first that fails, which
 * Serve_Browser_Request sends back. The requester is kept in a variable while this lasts, and
 * elements are looked up for that requester.
 */
#include "rz/html/browser_requests.h"

#include <fmt/format.h>

#include <charconv>

#include "net/messages/dispatcher.h"
#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/fields/field_input.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/persistents.h"
#include "qz/program/object_registry.h"
#include "rz/common/kept_place.h"
#include "rz/common/markup.h"
#include "rz/common/report_object.h"
#include "rz/html/html_page.h"

namespace kiv::rz {
namespace {

constexpr uint16_t kRestoredEvent = 7;
constexpr int kNoKeyTable = 1;

Requester currentRequester;

// Why a request is not served.
using Refusal = std::optional<std::string>;

std::string Out_Of_Date() { return "Su requerimiento es extemporáneo"_ansi; }

// Empty both when the mark is absent and when nothing follows it.
std::string_view After(std::string_view text, std::string_view mark) {
  const size_t place = text.find(mark);
  return place == text.npos ? std::string_view() : text.substr(place + mark.size());
}

std::string_view Request_Path(std::string_view request) {
  return Copy_Until_In_Set(After(request, "GET "), " \r\n");
}

// 0 unless the text is a number and nothing else.
uint32_t Whole_Number(std::string_view text) {
  uint32_t number = 0;
  const char* end = text.data() + text.size();
  // On overflow from_chars leaves the number at 0. Anything after the digits, as in 12a, keeps the
  // pointer from reaching the end and gives 0 too.
  return std::from_chars(text.data(), end, number).ptr == end ? number : 0;
}

// The number after a form name's first character, up to what follows it: `_105_105` and `_105` are
// both element 105.
uint32_t Named_Element(std::string_view name) {
  uint32_t number = 0;
  if (name.size() > 1) std::from_chars(name.data() + 1, name.data() + name.size(), number);
  return number;
}

std::string Decode_Query_Text(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t byte = 0;
    const char* digits = text.data() + i + 1;
    // An escape needs two hexadecimal digits: %41 becomes A, while a % without them is kept as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
      decoded += static_cast<char>(byte);
      i += 2;
    } else {
      decoded += text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

std::span<const KeyEntry> Keys_Of(const ObjectDef& object) {
  return object.IsItem() ? object.item.keys : object.container.keys;
}

void Restore_Values(const HtmlElement& element) {
  const ObjectPtr object = Get_Object_Def(element.object);
  if (object == nullptr) return;
  // The persistents come back before the key table runs, so its handlers find the restored values.
  if (object->attr.persistents) {
    Restore_Persistents_From(object->attr.persistents, element.persistents);
  }
  Run_Key_Table(kRestoredEvent, Keys_Of(*object));
}

// Makes a record that a page showed the current one, for as long as it lives.
class RecordVisit {
 public:
  explicit RecordVisit(const ShownRecord& record)
      : record_(record), error_(Open_View_Or_Group(record.file, record.view).error) {
    if (Failed(error_)) return;
    // Noted before the read moves the record, so the destructor can undo even a failed read. If
    // the open failed, this stays empty and the destructor closes nothing.
    former_.emplace(record.file, record.view);
    error_ = Read_At_Position(record.file, record.view, record.position);
  }
  // A copy would restore the place and close the view a second time.
  RecordVisit(const RecordVisit&) = delete;
  RecordVisit& operator=(const RecordVisit&) = delete;

  ~RecordVisit() {
    if (!former_) return;
    former_->Restore();
    Close_View_Or_Group(record_.file, record_.view);
  }

  RuntimeError Error() const { return error_; }

 private:
  ShownRecord record_;
  RuntimeError error_;
  std::optional<KeptPlace> former_;
};

bool Take_Value(const ObjectDef& item, std::string_view value) {
  switch (Kind_Of(item)) {
    case ReportObjectKind::Field: return Store_Input(item, value, Field_Width(item)).Accepted();
    case ReportObjectKind::CheckBox:
    case ReportObjectKind::RadioButton:
      return Run_Key_Table(kActivationEvent, item.item.keys) != kKeyRetried;
    default: return true;
  }
}

// A button among the pairs becomes the target.
Refusal Apply_Query(std::string_view query, ObjectPtr& target) {
  // Pairs are applied in order and the first refusal ends the loop; values stored before it stay
  // stored.
  for (const std::string_view pair : Split_Text(query, '&')) {
    if (pair.empty()) continue;
    const std::string name = Decode_Query_Text(Copy_Until_Char(pair, '='));
    const std::string value = Decode_Query_Text(After(pair, "="));
    // A radio button's group is in the name and the chosen element in the value, so rb_3=_105
    // means element 105. Otherwise the name itself holds the number.
    const uint32_t number =
        name.starts_with("rb_") ? Whole_Number(Skip_Char(value, '_')) : Named_Element(name);
    const HtmlElementPtr element = Html_Find_Element(number, currentRequester);
    const ObjectPtr item = element ? Get_Object_Def(element->object) : nullptr;
    if (item == nullptr) return Out_Of_Date();
    if (Kind_Of(*item) == ReportObjectKind::Button) target = item;
    if (!Take_Value(*item, value)) {
      return fmt::format("El valor '{}' no es permitido", Escape_Markup(value));
    }
  }
  return std::nullopt;
}

Refusal Serve(std::string_view request) {
  const HtmlElementPtr element = Html_Find_Element(Requested_Element(request), currentRequester);
  ObjectPtr target = element ? Get_Object_Def(element->object) : nullptr;
  if (target == nullptr) return Out_Of_Date();

  // Declared here so that the record stays current through the query and the key table; returning
  // ends the visit.
  std::optional<RecordVisit> visit;
  if (element->keepsState) {
    // The page's state comes first, then the record, then the element's own state, which so has
    // the last word. An element without a page is restored once, from itself.
    Restore_Values(element->page ? *element->page : *element);
    if (element->record && Failed(visit.emplace(*element->record).Error())) {
      return fmt::format("El registro de su requerimiento ya no existe.(err={})",
                         static_cast<int>(visit->Error()));
    }
    if (element->page) Restore_Values(*element);
  }
  if (Refusal refusal = Apply_Query(After(Request_Path(request), "?"), target)) return refusal;

  const auto keys = Keys_Of(*target);
  // An object without keys yields kNoKeyTable, which is refused below with err=1.
  const int result = keys.empty() ? kNoKeyTable : Run_Key_Table(kActivationEvent, keys);
  if (result == kKeyTaken) return std::nullopt;
  return fmt::format("No se pudo atender su requerimiento (err={})", result);
}

}  // namespace

uint32_t Requested_Element(std::string_view request) {
  const std::string_view path = Copy_Until_Char(Request_Path(request), '?');
  // The element is the part after the second slash: /app/_105?x=1 gives _105 and so 105. A path
  // with no such part gives 0.
  const std::string_view name = path.empty() ? path : After(path.substr(1), "/");
  return name.starts_with('_') ? Whole_Number(name.substr(1)) : 0;
}

void Serve_Browser_Request(Requester requester, std::string_view request) {
  // The former requester is put back afterwards, so a request served within another does not
  // change whose elements the outer one looks up.
  const Requester outer = std::exchange(currentRequester, requester);
  const Refusal refusal = Serve(request);
  currentRequester = outer;
  if (refusal) NET_Send_Error_Text(requester.address, requester.port, *refusal);
}

Requester Current_Requester() { return currentRequester; }

}  // namespace kiv::rz
