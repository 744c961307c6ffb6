// The printers that the program defines, and their models. Interpreter thread only.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

namespace kiv::rz {

inline constexpr int kDefaultCpi = 10;
inline constexpr int kDefaultLpi = 6;
inline constexpr size_t kOptionCount = 10;

// Control texts, in which a backslash and up to three decimal digits stand for a byte.
struct Switch {
  std::string on;
  std::string off;

  void Append(const Switch& other) {
    on += other.on;
    off += other.off;
  }
};

// Characters or lines per inch, with the texts that select them. 0: not set.
struct Pitch {
  int perInch = 0;
  Switch texts{};
};

struct PrinterModel {
  struct Option {
    Switch texts;
    // When one is not 0, the texts select that pitch.
    int lpi = 0;
    int cpi = 0;
  };

  std::string startText;
  std::array<Option, kOptionCount> options;
  std::map<int, Pitch> pitches;  // by the cpi that is asked for
  Pitch eightLpi;
};

struct PrinterEntry {
  std::string name;
  bool isDevice = false;  // otherwise `device` names a queue of the spooler
  std::string device;
  std::optional<PrinterModel> model;
};

// The list is read at the first call, and lasts until Free_Printers. Null for an unknown name.
const PrinterEntry* Find_Printer(std::string_view name);
void Free_Printers();

// What the printer makes of a pitch. The model may be null.
Pitch Resolve_Pitch(int cpi, const PrinterModel* model);
Pitch Resolve_Line_Spacing(int lpi, const PrinterModel* model);

}  // namespace kiv::rz
