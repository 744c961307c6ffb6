/*
 * Finds a style by turning its names into key bytes, reading the matching record into view 1 and
 * copying the settings out of that view. Find_Style opens the file and releases it around this,
 * while Read_Named_Record needs it open already. A step that fails gives an empty result at once.
 */
#include "qz/interpreter/style_file.h"

#include <span>

#include "db/file_layer.h"
#include "qz/interpreter/value.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr std::string_view kStyleFile = "westilos";
constexpr ViewNumber kView = 1;
constexpr ViewNumber kNameKey = kKeyBase + 1;
constexpr size_t kSettingsOffset = 12;

// Each name is converted to its segment's type and length, so the pieces line up with the key.
// Fewer names than segments give a shorter value, more give none.
std::optional<std::string> Key_Of_Names(const RecordFile& file, const KeyDef& key,
                                        std::initializer_list<std::string_view> names) {
  std::span<const KeySegment> segments = key.segments;
  std::string value;
  if (file.Kind() == StorageKind::Keyed && !key.allViews && !segments.empty()) {
    // The key of one view starts with that view's hidden word.
    value.resize(segments.front().length);
    segments = segments.subspan(1);
  }

  for (std::string_view name : names) {
    if (segments.empty()) return std::nullopt;
    ItemDesc field = segments.front().item;
    field.length = segments.front().length;
    std::string bytes(field.length, '\0');
    if (Failed(Convert_Value(bytes, name, field, Text_Value(name).desc))) return std::nullopt;
    value += bytes;
    segments = segments.subspan(1);
  }
  return value;
}

std::optional<std::string> Read_Style(FileNumber file, std::string_view format,
                                      std::string_view style) {
  if (!Read_Named_Record(file, {format, style})) return std::nullopt;
  const RecordView* view = Get_View(file, kView);
  std::string settings(ByteReader(view->Bytes()).Seek(kSettingsOffset).Rest());
  // Cuts a longer rest and fills a shorter one with zeros: 150 bytes gain 42 to make 192.
  settings.resize(kStyleSettingsSize);
  return settings;
}

}  // namespace

bool Read_Named_Record(FileNumber file, std::initializer_list<std::string_view> names) {
  const KeyDef* key = Get_Key_Def(file, kNameKey);
  if (key == nullptr) return false;
  const auto value = Key_Of_Names(*Get_File(file), *key, names);
  return value && !Failed(Read_By_Key(file, kView, kNameKey, ReadMode::KeyEqual, *value));
}

std::optional<std::string> Find_Style(std::string_view format, std::string_view style) {
  const FileNumber file = Find_File_By_Name(kStyleFile);
  if (file == 0 || Failed(Open_File_View(file, kView).error)) return std::nullopt;
  auto settings = Read_Style(file, format, style);
  // The settings are a copy by now, and a record not found must release the file too.
  Release_File(file);
  return settings;
}

}  // namespace kiv
