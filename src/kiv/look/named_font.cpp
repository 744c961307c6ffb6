/*
 * Turns a style's font record into a ready font and keeps it under group and style, so that later
 * requests return the same object. Ordinary and ticker fonts share one cache but have separate
 * keys and defaults. Heights are stored in points and become pixels on loading. Returned fonts are
 * owned by the cache and stay valid until Free_Named_Fonts.
 */
#include "kiv/look/named_font.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kiv/look/font_record.h"
#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/immortal.h"
#include "qz/base/env.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/settings.h"
#include "qz/interpreter/style_file.h"

namespace kiv {
namespace {

constexpr int kPointsPerInch = 72;
constexpr int kDefaultPoints = 8;
constexpr int32_t kLargestSize = 10000;  // keeps the arithmetic on stored sizes within 32 bits
constexpr char kGroupSeparator = '%';
constexpr std::string_view kTickerSuffix = "x2!";

struct Substitution {
  LogicalFont stored;
  LogicalFont replacement;
};

struct FontCache {
  // A deque, since adding at the end leaves existing elements in place and the pointers below and
  // those held by callers stay good.
  std::deque<NamedFont> fonts;
  // Null for a style that is known to be undefined.
  std::unordered_map<std::string, const NamedFont*> byName;
  const NamedFont* standardDefault = nullptr;
  const NamedFont* tickerDefault = nullptr;
  // Empty until first needed. This and the next field keep what the environment said, so a later
  // change there has no effect before Free_Named_Fonts.
  std::optional<std::vector<Substitution>> substitutions;
  std::optional<bool> heightsAreCells;
};

FontCache& Cache() { return Immortal<FontCache>(); }

std::string Cache_Key(std::string_view group, std::string_view style) {
  // The zero byte keeps "AB" with "C" apart from "A" with "BC".
  return std::string(group).append(1, '\0').append(style);
}

const NamedFont* Keep(const QFont& font) {
  const QFontMetrics metrics(font);
  Cache().fonts.push_back({font, metrics.horizontalAdvance('8'), metrics.horizontalAdvance('N')});
  return &Cache().fonts.back();
}

// Rounds to the nearest whole number, halves away from zero: 5 times 1/2 gives 3, and -5 gives -3.
// A size of 20000 counts as 10000.
int32_t Rescaled(int32_t size, int numerator, int denominator) {
  const double bounded = std::clamp(size, -kLargestSize, kLargestSize);
  return static_cast<int32_t>(std::lround(bounded * numerator / denominator));
}

// `kept` is one of the cache's own pointers, set at the first call. The scale matters only then;
// later calls return the font already made.
const NamedFont& Default_Font(const NamedFont*& kept, int scale) {
  if (!kept) {
    LogicalFont description = Default_Logical_Font();
    description.height = -Rescaled(kDefaultPoints * scale, kPixelsPerInch, kPointsPerInch);
    kept = Keep(Make_Font(description));
  }
  return *kept;
}

const NamedFont& Standard_Default() { return Default_Font(Cache().standardDefault, 1); }

// "face,height,width;face,height,width,quality", repeated after a ';'.
std::vector<Substitution> Parse_Substitutions(std::string_view setting) {
  constexpr size_t kFieldsPerEntry = 7;
  std::vector<std::string_view> fields;
  while (!setting.empty()) {
    fields.push_back(Copy_Until_In_Set(setting, ",;"));
    // Steps over the separator too, except after the last field, where there is none.
    setting.remove_prefix(std::min(fields.back().size() + 1, setting.size()));
  }

  std::vector<Substitution> entries;
  // Both separators count alike, so an entry is simply seven fields in a row. Nine fields give one
  // entry, and the last two are ignored.
  for (size_t first = 0; first + kFieldsPerEntry <= fields.size(); first += kFieldsPerEntry) {
    auto number = [&](size_t field) { return Setting_Integer(fields[first + field]); };
    entries.push_back(
        {{.height = number(1), .width = number(2), .face = std::string(fields[first])},
         {.height = number(4),
          .width = number(5),
          .quality = static_cast<uint8_t>(number(6)),
          .face = std::string(fields[first + 3])}});
  }
  return entries;
}

// Face, height and width must all match, and the first matching entry wins. Weight, italics and
// the rest of the font stay as stored.
void Substitute(LogicalFont& font) {
  auto& entries = Cache().substitutions;
  if (!entries) entries = Parse_Substitutions(Get_Env("QZFONT").value_or(""));
  for (const auto& [stored, replacement] : *entries) {
    if (stored.face != font.face || stored.height != font.height || stored.width != font.width) {
      continue;
    }
    font.face = replacement.face;
    font.height = replacement.height;
    font.width = replacement.width;
    font.quality = replacement.quality;
    return;
  }
}

std::optional<LogicalFont> Stored_Font(std::string_view group, std::string_view style) {
  const auto settings = Find_Style(group, style);
  if (!settings) return std::nullopt;
  return Decode_Font_Record(*settings);
}

const NamedFont* Load_Style_Font(std::string_view group, std::string_view style,
                                 UndefinedFont undefined) {
  auto description = Stored_Font(group, style);
  if (!description) {
    Log_Error(fmt::format("Font <{}>:<{}> undefined, using a default one\n", group, style));
    return undefined == UndefinedFont::GivesDefault ? &Standard_Default() : nullptr;
  }
  // Must come before the conversion to pixels, since the entries are compared with the height as
  // stored.
  Substitute(*description);
  description->height = Style_Height_To_Pixels(description->height);
  return Keep(Make_Font(*description));
}

}  // namespace

const NamedFont* Get_Style_Font(std::string_view group, std::string_view style,
                                UndefinedFont undefined) {
  // A '%' in the style overrides the group that was passed. "A%B" asks for style B of group A, and
  // "A%B%C" ends up as style C of group B.
  if (const size_t mark = style.find(kGroupSeparator); mark != std::string_view::npos) {
    return Get_Style_Font(style.substr(0, mark), style.substr(mark + 1), undefined);
  }
  if (group.empty() || style.empty()) return &Standard_Default();

  const std::string key = Cache_Key(group, style);
  if (const auto known = Cache().byName.find(key); known != Cache().byName.end()) {
    // A remembered null answers only a caller that accepts none. For GivesDefault the style is
    // looked up again, and the result replaces the null.
    if (known->second || undefined == UndefinedFont::GivesNone) return known->second;
  }
  const NamedFont* font = Load_Style_Font(group, style, undefined);
  Cache().byName[key] = font;
  return font;
}

const NamedFont& Get_Ticker_Font(std::string_view group, std::string_view style, int scale) {
  if (group.empty() || style.empty()) return Default_Font(Cache().tickerDefault, scale);

  const std::string key = Cache_Key(group, style).append(kTickerSuffix);
  // Looking up a new key enters a null, which the assignment at the end fills. The suffix keeps
  // the scaled font from being taken for the ordinary one.
  if (const NamedFont* known = Cache().byName[key]) return *known;

  const NamedFont* font = nullptr;
  if (auto description = Stored_Font(group, style)) {
    // Both dimensions grow by the scale, the height after its conversion to pixels. Substitutions
    // are not applied to ticker fonts.
    description->height = Style_Height_To_Pixels(description->height) * scale;
    description->width = Rescaled(description->width, scale, 1);
    font = Keep(Make_Font(*description));
  } else {
    font = &Default_Font(Cache().tickerDefault, scale);
  }
  Cache().byName[key] = font;
  return *font;
}

void Disable_Named_Font(std::string_view name) {
  const size_t mark = name.find(kGroupSeparator);
  if (mark == std::string_view::npos) return;
  // Forgets the ordinary entry only, so the next request reads the style again. The font itself
  // stays in the deque for those still using it.
  Cache().byName.erase(Cache_Key(name.substr(0, mark), name.substr(mark + 1)));
}

// Ends the life of every font handed out, so callers must have dropped their pointers by then.
void Free_Named_Fonts() { Cache() = {}; }

int32_t Style_Height_To_Pixels(int32_t points) {
  auto& heightsAreCells = Cache().heightsAreCells;
  if (!heightsAreCells) heightsAreCells = Get_Env("QZCELL").has_value();
  const int32_t pixels = std::abs(Rescaled(points, kPixelsPerInch, kPointsPerInch));
  // A positive height means the whole cell and a negative one the characters alone. The sign of
  // the stored height is dropped, and QZCELL counts by being set, whatever its value.
  return *heightsAreCells ? pixels : -pixels;
}

// Undoes Style_Height_To_Pixels for either sign, apart from rounding; the result is never
// negative.
int32_t Pixels_To_Style_Height(int32_t pixels) {
  return std::abs(Rescaled(pixels, kPointsPerInch, kPixelsPerInch));
}

}  // namespace kiv
