/*
 * Splits a command line into words and joins words into one. The splitting is a single walk that
 * carries whether a word is open, whether quotes are, and how many backslashes came just before.
 */
#include "platform/command_line.h"

#include <optional>
#include <utility>

#include "platform/code_page.h"

namespace kiv {
namespace {

std::string Quoted(std::string_view word) {
  // An empty word needs quotes too, or it would vanish from the line.
  if (!word.empty() && word.find_first_of(" \t\"") == word.npos) return std::string(word);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : word) {
    // The backslashes are already written once, so one before a quote becomes three.
    if (c == '"') quoted.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    quoted += c;
  }
  // Doubled, or the last would make the closing quote plain.
  return quoted.append(backslashes, '\\') + '"';
}

}  // namespace

std::vector<std::string> Program_Arguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(From_Utf8(argv[i]));
  return arguments;
}

std::vector<std::string> Split_Command_Line(std::string_view line) {
  std::vector<std::string> words;
  bool inWord = false;
  bool inQuotes = false;
  size_t backslashes = 0;
  for (const char c : line) {
    const size_t backslashesBefore = std::exchange(backslashes, c == '\\' ? backslashes + 1 : 0);
    if ((c == ' ' || c == '\t') && !inQuotes) {
      inWord = false;
      continue;
    }
    // A quote opens a word too, so "" gives an empty one.
    if (!std::exchange(inWord, true)) words.emplace_back();
    std::string& word = words.back();
    if (c != '"') {
      word += c;
      continue;
    }
    // Each pair of backslashes stands for one, and an odd one makes the quote plain.
    word.resize(word.size() - (backslashesBefore + 1) / 2);
    // Of three backslashes one is left and the quote is plain; of two, one is left and the quote
    // groups.
    if (backslashesBefore % 2 == 1) {
      word += c;
    } else {
      inQuotes = !inQuotes;
    }
  }
  return words;
}

std::string Join_Command_Line(std::span<const std::string> words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += Quoted(word);
  }
  return line;
}

bool Asks_For_Help(std::span<const std::string> words) {
  return !words.empty() && (words.front() == "--help" || words.front() == "-h");
}

}  // namespace kiv
