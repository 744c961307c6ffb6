/*
 * Reads the printers and their models from two record files named in the program header, and
 * answers questions about them. The first Find_Printer loads the whole list, which later lookups
 * share until Free_Printers empties it; pointers handed out before that are then dead. While
 * loading, ModelReader turns the record its file stands on into a PrinterModel. The two Resolve
 * functions work on such a model, or on plain numbers without one.
 */
#include "rz/printing/printers.h"

#include <algorithm>
#include <vector>

#include "qz/program/program.h"
#include "rz/printing/settings_file.h"

namespace kiv::rz {
namespace {

constexpr size_t kLongestName = 31;
constexpr size_t kLongestDevice = 63;
constexpr size_t kLongestStartText = 149;
constexpr size_t kLongestControlText = 51;
constexpr size_t kPlainOptions = 5;
constexpr int kDenseLpi = 8;
constexpr std::array kOtherPitches{6, 8, 12, 17, 20};

enum PrinterItem { kName = 3, kKind = 6, kDevice = 7, kModelKey = 8 };
enum ModelItem { kStartText = 4, kFirstOption = 6 };

// No value means not read yet. An empty list counts as read, so a missing file is not tried again.
std::optional<std::vector<PrinterEntry>> printers;

// From the first option on, a model's items follow each other without gaps.
class ModelReader {
 public:
  explicit ModelReader(const SettingsFile& file) : file_(file) {}

  PrinterModel Read() {
    PrinterModel model;
    model.startText = file_.Text(kStartText, kLongestStartText);
    // The calls below must keep this order, because NextText and NextInteger advance item_. Items
    // 6 to 15 hold five switches, 16 to 30 five pitches of three items, 31 to 33 the dense line
    // spacing, and 34 to 53 five options of four items.
    for (size_t i = 0; i < kPlainOptions; ++i) model.options[i].texts = NextSwitch();
    for (const int cpi : kOtherPitches) model.pitches[cpi] = NextPitch(cpi);
    model.eightLpi = NextPitch(kDenseLpi);
    for (size_t i = kPlainOptions; i < kOptionCount; ++i) {
      model.options[i] = {.texts = NextSwitch(), .lpi = NextInteger(), .cpi = NextInteger()};
    }
    return model;
  }

 private:
  // A negative number becomes 0, which means not set.
  int NextInteger() { return std::max(file_.Integer(item_++), 0); }
  std::string NextText() { return file_.Text(item_++, kLongestControlText); }
  Switch NextSwitch() { return {.on = NextText(), .off = NextText()}; }

  Pitch NextPitch(int nominal) {
    Switch texts = NextSwitch();
    const int effective = NextInteger();
    // A model may leave the number out: asked for 17 with 0 in the file, the pitch is 17; with 16
    // in the file, it is 16.
    return {effective != 0 ? effective : nominal, std::move(texts)};
  }

  const SettingsFile& file_;
  int item_ = kFirstOption;
};

std::optional<PrinterModel> Read_Printer_Model(std::string_view key) {
  const SettingsFile file(Program_Header().printerModelFile);
  if (!file.Find({key})) return std::nullopt;
  return ModelReader(file).Read();
}

std::vector<PrinterEntry> Load_Printers() {
  std::vector<PrinterEntry> list;
  const SettingsFile file(Program_Header().printerFile);
  for (bool found = file.First(); found && file.Has(kModelKey); found = file.Next()) {
    list.push_back({.name = file.Text(kName, kLongestName),
                    .isDevice = file.Text(kKind, 1) == "S",
                    .device = file.Text(kDevice, kLongestDevice),
                    .model = Read_Printer_Model(file.Text(kModelKey, kLongestName))});
  }
  return list;
}

}  // namespace

const PrinterEntry* Find_Printer(std::string_view name) {
  if (!printers) printers = Load_Printers();
  // The first of several printers with the same name wins.
  const auto printer = std::ranges::find(*printers, name, &PrinterEntry::name);
  return printer != printers->end() ? &*printer : nullptr;
}

void Free_Printers() { printers.reset(); }

Pitch Resolve_Pitch(int cpi, const PrinterModel* model) {
  if (cpi == 0) return {};
  // A pitch outside the list, such as 11, becomes 10 without control texts. The others can use
  // at() below, since Read fills in the whole list.
  if (std::ranges::count(kOtherPitches, cpi) == 0) return {kDefaultCpi};
  return model != nullptr ? model->pitches.at(cpi) : Pitch{cpi};
}

Pitch Resolve_Line_Spacing(int lpi, const PrinterModel* model) {
  if (lpi == 0) return {};
  // Anything but 8 becomes 6, so 7 lines per inch gives 6.
  if (lpi != kDenseLpi) return {kDefaultLpi};
  return model != nullptr ? model->eightLpi : Pitch{lpi};
}

}  // namespace kiv::rz
