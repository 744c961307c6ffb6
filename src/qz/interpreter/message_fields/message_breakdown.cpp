/*
 * Takes a message or record apart into a list of names and texts, then writes that list as CSV or
 * as records of a memory file. One routine builds the list for both uses and is given a different
 * converter by each. A value that cannot be converted is reported and stays in the list as empty;
 * CSV shows it as an empty cell, while the memory file gets no record for it.
 */
#include "qz/interpreter/message_fields/message_breakdown.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "db/file_layer.h"
#include "db/file_table.h"
#include "db/record_file.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/message_fields/message_table.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr LocalText kWriteFailed = {
    "Error (Codigo={}): El registro podria no ser insertado en el archivo de memoria. "
    "(fld_nombre={}, fld_valor={})",
    "Error (Code={}): Could not insert a record in the memory file. (fld_name={}, fld_value={})",
    "Erro (Código={}): O registro não pôde ser inserido no arquivo de memória (fld_nome={}, "
    "fld_valor={})"};

// The item pointer refers to the descriptions given to Field_List, so those must outlive the
// fields.
struct Field {
  std::string name;
  std::string value;
  const ItemDesc* item;
};

constexpr LocalText kFieldNotConverted = {
    "Hay un error al analizar campo ({}) ID = {}. Error {}. Contenido ilegal.",
    "There was an error while parsing the field ({}) ID = {}. Error {}. Illegal content.",
    "Houve um erro ao analisar o campo ({}) ID = {}. Erro {}. Conteúdo ilegal."};

using Converter = RuntimeError (*)(std::string_view, const ItemDesc&, std::string&);

// A value that cannot be converted is named in an error line, raised, and left empty.
std::string Element_Text(std::string_view data, const ItemDesc& item, size_t element,
                         Converter convert) {
  // The start is held within the data because substr throws on one beyond the end. Data that ends
  // early thus gives a short or empty view.
  const size_t offset = std::min(item.offset + element * item.length, data.size());
  const std::string_view bytes = data.substr(offset, item.length);
  if (item.HasDisplayFlag(kDisplayBinaryText)) {
    std::string text(Until_Nul(bytes));
    return Trim_Right(text).empty() ? "" : text;
  }
  std::string text;
  if (const RuntimeError error = convert(bytes, item, text); Failed(error)) {
    Trace(LogDetailFlags::Messages, "MENS");
    Log_Error(Localized_Format(kFieldNotConverted, item.name, item.id, Error_Number(error)));
    Raise_Runtime_Error(error);
    return "";
  }
  return Trim_Right(text).empty() ? "" : text;
}

// An array's used length may stand in the item before it, under the same id.
size_t Used_Elements(std::string_view data, const ItemDesc& array, const ItemDesc* before) {
  const size_t declared = Item_Element_Count(array);
  // Id 0 links nothing, so two items without an id are not taken for a count and its array.
  if (before == nullptr || before->IsArray() || array.id == 0 || before->id != array.id) {
    return declared;
  }
  const std::string text = Element_Text(data, *before, 0, Value_To_Text);
  // With 10 declared elements, a count of 3 gives 3 and a count of 25 gives 10. A text that does
  // not start with a digit leaves 0 here, so no element is listed.
  size_t used = 0;
  std::from_chars(text.data(), text.data() + text.size(), used);
  return std::min(used, declared);
}

// The count item before an array is listed as a field of its own too. Elements are named from 1,
// so the first of LEG is LEG[1].
std::vector<Field> Field_List(std::span<const ItemDesc> items, std::string_view data,
                              Converter convert) {
  std::vector<Field> fields;
  const ItemDesc* before = nullptr;
  for (const ItemDesc& item : items) {
    if (item.IsArray()) {
      for (size_t i = 0, used = Used_Elements(data, item, before); i < used; ++i) {
        fields.push_back(
            {fmt::format("{}[{}]", item.name, i + 1), Element_Text(data, item, i, convert), &item});
      }
    } else {
      fields.push_back({std::string(item.name), Element_Text(data, item, 0, convert), &item});
    }
    before = &item;
  }
  return fields;
}

// A cell with a comma, quote, line feed or tab is put in quotes and its own quotes are doubled:
// a"b becomes "a""b".
std::string Csv_Cell(std::string_view text) {
  if (text.find_first_of(",\"\n\t") == std::string_view::npos) return std::string(text);
  std::string cell = "\"";
  for (const char c : text) cell.append(c == '"' ? 2 : 1, c);
  return cell + '"';
}

// A field that would reach past the record is left out. Text is cut to the field's length, but a
// number is not, since 12345 cut to 3 characters would be 123.
void Put(std::span<char> record, const ItemDesc& field, std::string_view text) {
  if (size_t{field.offset} + field.length > record.size()) return;
  if (Is_Text_Type(field.type)) text = text.substr(0, field.length);
  Text_To_Value(record.subspan(field.offset, field.length), text, field);
}

// Get_View_Record gives the view's own buffer, which has to be filled before Write_Record stores
// it.
RuntimeError Write_Field(const Field& field, const BreakdownTarget& target) {
  std::span<char> record;
  if (const RuntimeError error = Get_View_Record(target.file, target.view, record); Failed(error)) {
    return error;
  }
  Put(record, target.name, field.name);
  Put(record, target.value, field.value);
  if (target.typeClass) {
    const std::string typeClass = std::to_string(Field_Type_Class(field.item->type));
    Put(record, *target.typeClass, typeClass.substr(0, target.typeClassWidth));
  }
  return Write_Record(target.file, target.view);
}

uint16_t Write_Fields(std::span<const ItemDesc> items, std::string_view data,
                      const BreakdownTarget& target) {
  uint16_t written = 0;
  for (Field& field : Field_List(items, data, Value_To_Plain_Text)) {
    // Quotes go before the test for empty, so a value made up of quotes alone gets no record and
    // is not counted.
    std::erase(field.value, '"');
    if (field.value.empty()) continue;
    if (const RuntimeError error = Write_Field(field, target); Failed(error)) {
      Log_Error(Localized_Format(kWriteFailed, static_cast<int>(error), field.name, field.value));
      break;
    }
    ++written;
  }
  return written;
}

}  // namespace

MessageCsv Message_To_Csv(const MessageDef& message, std::string_view data) {
  const std::vector<ItemDesc> items = Message_Items(message);
  MessageCsv csv;
  std::string_view separator;
  for (const Field& field : Field_List(items, data, Value_To_Text)) {
    if (!message.fixType.empty() && field.item->id == 0) continue;
    const std::string name = Csv_Cell(field.name);
    const std::string value = Csv_Cell(field.value);
    csv.names.append(separator).append(name);
    csv.values.append(separator).append(value);
    csv.pairs += fmt::format("{},{}\n", name, value);
    // Set after a field has been added, so items skipped at the start leave no leading comma.
    separator = ",";
  }
  csv.names += "\r\n";
  csv.values += "\r\n";
  return csv;
}

uint16_t Mens_To_Memory_File(bool ofRecord, int number, std::string_view data,
                             const BreakdownTarget& target) {
  if (!ofRecord) {
    const MessageDef* message = Find_Message(number);
    // The temporary list of items lives until the call returns, long enough for the pointers that
    // the fields hold.
    return message != nullptr ? Write_Fields(Message_Items(*message), data, target)
                              : kNoSuchMessage;
  }
  RecordFile* file = Find_File_By_Code(static_cast<uint16_t>(number), FileSearch::All);
  const RecordView* view = file != nullptr ? file->View(1) : nullptr;
  // View 1 supplies both layout and bytes here, and data is not used. kNoSuchMessage differs from
  // 0, which means that no field was written.
  return view != nullptr ? Write_Fields(view->def.fields, view->Bytes(), target) : kNoSuchMessage;
}

}  // namespace kiv
