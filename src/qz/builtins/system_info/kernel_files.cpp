#include "qz/builtins/system_info/kernel_files.h"

#include <charconv>
#include <fstream>

#include "qz/base/text.h"

namespace kiv {

// As a stream, since these files do not know their size.
std::vector<Words> Read_Word_Lines(const fs::path& file, std::string_view alsoAt) {
  const std::string separators = std::string(kBlanksAndTabs).append(alsoAt);
  std::vector<Words> lines;
  std::ifstream input(file);
  for (std::string line; std::getline(input, line);) {
    Words words;
    for (std::string_view rest = Skip_Chars_In(line, separators); !rest.empty();) {
      words.emplace_back(Copy_Until_In_Set(rest, separators));
      rest = Skip_Chars_In(rest.substr(words.back().size()), separators);
    }
    if (!words.empty()) lines.push_back(std::move(words));
  }
  return lines;
}

std::optional<int64_t> Number_At(const Words& line, size_t place, int base) {
  if (place >= line.size()) return std::nullopt;
  const std::string& word = line[place];
  int64_t number = 0;
  const auto parsed = std::from_chars(word.data(), word.data() + word.size(), number, base);
  return parsed.ec == std::errc() ? std::optional(number) : std::nullopt;
}

std::optional<int64_t> Number_Named(const std::vector<Words>& lines, std::string_view name) {
  for (const Words& line : lines) {
    if (line.front() == name) return Number_At(line, 1);
  }
  return std::nullopt;
}

}  // namespace kiv
