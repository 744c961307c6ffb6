/*
 * Turns the attributes of a "conf" command into the fields, constants, row names, owner and book
 * options of a CalcSetup. Each name is split at its first dash into a category and a name within
 * it, and the category decides which view a field must belong to. Thresholds gather in the reader
 * and are copied out after the last attribute. The price direction is also worked out last,
 * because it looks for the price field that the attributes set.
 */
#include "qz/builtins/calculations/calc_setup.h"

#include <algorithm>

#include "db/file_table.h"
#include "qz/base/text.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

constexpr size_t kMaxAttributes = 20;

class SetupReader {
 public:
  explicit SetupReader(CalcSetup& setup) : setup_(setup) {}

  bool Apply(const CalcAttribute& attribute) {
    const size_t dash = attribute.name.find('-');
    if (dash == std::string::npos || attribute.name.size() > kLongestCalcName) return false;
    const std::string category = attribute.name.substr(0, dash);
    const std::string name = attribute.name.substr(dash + 1);
    // The category may be any beginning of the word, so "ori-precio" sets the source price. An
    // empty one fits every word, and the order of the tests then makes it the source.
    const auto abbreviates = [&](std::string_view word) { return word.starts_with(category); };
    if (abbreviates("origen")) return Assign(SourceField(name), attribute, setup_.source);
    if (abbreviates("destino")) return Assign(TargetField(name), attribute, setup_.target);
    if (abbreviates("param")) return ApplyParameter(name, attribute.text);
    return abbreviates("asignar") && ApplyAssignment(name, attribute);
  }

  // They end at the first that was not given.
  std::vector<double> Thresholds() const {
    std::vector<double> thresholds;
    for (const std::optional<double>& threshold : thresholds_) {
      if (!threshold) break;
      thresholds.push_back(*threshold);
    }
    return thresholds;
  }

 private:
  static bool Assign(ItemDesc* field, const CalcAttribute& attribute, OperandRef view) {
    // The files are compared by what Get_File gives, not by their numbers, so two numbers for
    // which it gives the same file agree.
    if (field == nullptr || Get_File(attribute.file) != Get_File(view.file)) return false;
    *field = attribute.field;
    return true;
  }

  ItemDesc* SourceField(std::string_view name) {
    if (name == "precio") return &setup_.sourcePrice;
    if (name == "monto") return &setup_.sourceAmount;
    if (name == "monto_disp") return &setup_.sourceAvailable;
    return name == "propietario" ? &setup_.sourceOwner : nullptr;
  }

  ItemDesc* TargetField(std::string_view name) {
    if (name == "precio") return &setup_.targetPrice;
    return name == "monto" ? &setup_.targetAmount : nullptr;
  }

  bool ApplyParameter(std::string_view name, const std::string& text) {
    if (name == "propietario") {
      setup_.owner = Trim_Right(text);
      return true;
    }
    if (name == "monto_exacto") {
      // Just the first character counts, and only in upper case: "Si" means yes, while "si", " S"
      // and an empty text mean no.
      setup_.book.exact = text.find_first_of("1SY") == 0;
      return true;
    }
    for (size_t index = 0; index < thresholds_.size(); ++index) {
      // The names count from 1 and the slots from 0: "monto_max_1" fills slot 0.
      if (name != "monto_max_" + std::to_string(index + 1)) continue;
      thresholds_[index] = Text_To_Double(text);
      return true;
    }
    return false;
  }

  bool ApplyAssignment(std::string_view text, const CalcAttribute& attribute) {
    if (text.find('|') == text.npos) {
      setup_.constants.push_back({.text = std::string(text)});
      return Assign(&setup_.constants.back().field, attribute, setup_.target);
    }
    // A later list replaces an earlier one. "A|B|" gives the rows A and B, since nothing is left
    // to read after the last bar.
    setup_.rowNames.clear();
    while (!text.empty()) {
      setup_.rowNames.emplace_back(Copy_Until_Char(text, '|'));
      // The last name may have no bar after it, and the minimum keeps the removal within the text.
      text.remove_prefix(std::min(setup_.rowNames.back().size() + 1, text.size()));
    }
    // CalcRequest keeps the record numbers in an array of kMaxCalcRows, so a longer list must not
    // get through.
    return setup_.rowNames.size() <= kMaxCalcRows &&
           Assign(&setup_.rowNameField, attribute, setup_.target);
  }

  CalcSetup& setup_;
  std::array<std::optional<double>, kMaxThresholds> thresholds_{};
};

// The best price is the highest when the source's key has the prices in descending order.
bool Is_Descending(const CalcSetup& setup) {
  // The key of the view's group decides when there is one, otherwise key 1 of the file.
  const ViewTarget source = Resolve_View(setup.source.file, setup.source.space);
  const bool groupHasKey = source.group != nullptr && source.group->key != nullptr;
  const KeyDef* key = groupHasKey ? source.group->key : source.file->Def().Key(1);
  if (key == nullptr) return false;
  // The price is known in the key by its offset. A key without it counts as ascending.
  const auto price =
      std::ranges::find(key->segments, setup.sourcePrice.offset, &KeySegment::offset);
  return price != key->segments.end() && price->IsDescending();
}

}  // namespace

const CalcAttribute* Apply_Calc_Attributes(CalcSetup& setup,
                                           std::span<const CalcAttribute> attributes) {
  if (attributes.size() > kMaxAttributes) return &attributes[kMaxAttributes];
  SetupReader reader(setup);
  for (const CalcAttribute& attribute : attributes) {
    // The setup stays partly filled after a refusal, without thresholds or direction, so the
    // caller must not use it then.
    if (!reader.Apply(attribute)) return &attribute;
  }
  setup.book.thresholds = reader.Thresholds();
  setup.book.descending = Is_Descending(setup);
  return nullptr;
}

}  // namespace kiv
