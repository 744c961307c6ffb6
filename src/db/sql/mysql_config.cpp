/*
 * Finds the settings file in one of two places and turns its lines of key and value into
 * connection settings. Keys that are not known are passed over, and a setting that is not given
 * keeps its default.
 */
#include "db/sql/mysql_config.h"

#include <charconv>

#include "platform/file.h"
#include "qz/base/directories.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr size_t kLongestLine = 2499;

// Takes the next word off the front of the line. From "port = 3306" the first call gives "port"
// and the second "3306"; a value therefore ends at the first blank, tab or equals sign.
std::string_view Take_Token(std::string_view& line) {
  constexpr std::string_view kSeparators = "= \t";
  line = Skip_Chars_In(line, kSeparators);
  const std::string_view token = Copy_Until_In_Set(line, kSeparators);
  line.remove_prefix(token.size());
  return token;
}

int Leading_Number(std::string_view text) {
  // Stays 0 when the text does not begin with a number or the number does not fit: "3306x" gives
  // 3306, "abc" gives 0.
  int number = 0;
  std::from_chars(text.begin(), text.end(), number);
  return number;
}

}  // namespace

MySqlConfig Parse_MySql_Config(std::string_view text) {
  MySqlConfig config;
  for (std::string_view line : Split_Text(text, '\n')) {
    // An overlong line ends the reading, and what was set by the lines before it is kept.
    if (line.size() > kLongestLine) break;
    line = Trim_Right(line, " \r");
    const std::string key = Lower_Copy(Take_Token(line));  // a comment's starts with ';'
    const std::string_view value = Take_Token(line);
    if (key == "host") config.host = value;
    if (key == "user") config.user = value;
    if (key == "password") config.password = value;
    if (key == "database") config.database = value.empty() ? MySqlConfig().database : value;
    if (key == "port") config.port = Leading_Number(value);
    if (key == "type") config.type = Leading_Number(value);
  }
  return config;
}

std::optional<MySqlConfig> Read_MySql_Config() {
  for (const std::string_view path : {"./mysql.cnf", "../../objetos/mysql.cnf"}) {
    if (!Test_Path_Kind(path, false)) continue;
    const std::optional<std::string> text = Read_Whole_File(Native_Path(path));
    if (!text) Trace(LogDetailFlags::Statements, "mysql.cfg does not exist");
    // The first path that exists decides. If it cannot be read, the defaults are returned rather
    // than nothing, so the caller still sees a configured server.
    return Parse_MySql_Config(text.value_or(""));
  }
  return std::nullopt;
}

}  // namespace kiv
