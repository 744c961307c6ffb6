// The generator's one argument: KEY=VALUE items between semicolons. Texts are Windows-1252 and
// paths are program paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::repgen {

// The file for a picture view.
struct CompItem {
  std::string name;
  std::string file;
  int number = 0;
};

struct ReportParameters {
  std::string name;
  std::string path;
  std::string directive;
  std::string uniq;
  std::string pass;
  std::string mode;
  std::string place;
  std::string exportName;
  std::string printer;
  std::string printSheet;
  std::string printMode;
  std::string systemPath;
  int type = 0;
  int language = 0;
  int log = 0;
  int designMode = 0;
  std::vector<CompItem> components;

  std::string UniqueName() const { return name + '_' + uniq; }
  // A file of the data directory.
  std::string DataFile(std::string_view file) const { return path + '\\' + std::string(file); }
  std::optional<std::string> Find_Comp_Item(std::string_view viewName) const;
};

ReportParameters Parse_Parameters(std::string_view argument);

// The argument as it may be logged.
std::string Without_Password(std::string_view argument);

// The decimal number at the start of a text; 0 when there is none.
int Leading_Integer(std::string_view text);

}  // namespace kiv::repgen
