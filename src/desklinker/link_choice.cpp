#include "desklinker/link_choice.h"

#include <algorithm>
#include <sstream>

#include "platform/file.h"
#include "qz/base/text.h"

namespace kiv::desklinker {
namespace {

struct Client {
  std::string_view code;
  std::string_view icon;
  std::string_view linkName;
};

// The first code found anywhere in the line wins. The last row is also the default.
constexpr Client kClients[] = {
    {"M_ARDESA", "norlaxar.ico", "Corvane.lnk"},
    {"M_BRAVONI", "norlaxbr.ico", "NORLAX.lnk"},
    {"M_CASTERVA", "norlaxca.ico", "Kevra.lnk"},
    {"M_DUNELMA", "norlaxdu.ico", "Corvane.lnk"},
    {"M_DUNELMA_PRASK", "norlaxdu.ico", "Corvane.lnk"},
    {"M_ESKARDA", "lumicklres.ico", "Lumic.lnk"},
    {"M_JOLV_ARDESA", "norjolvar.ico", "NorlaxJolv.lnk"},
    {"M_VORN_BRAVONI", "vorn_fe.ico", "Tarno.lnk"},
    {"M_FENDRA", "vorn_fe.ico", "VORN BREK.lnk"},
    {"M_GALVORIA", "vorn_fe.ico", "VORN BREK.lnk"},
    {"M_HESTRAL", "vorn_fe.ico", "VORN BREK.lnk"},
    {"CORVANE", "corvane.ico", "Corvane.lnk"},
};

std::string Trim_Config_Line(std::string_view line) { return Squeeze_Blanks(Trim_White(line)); }

}  // namespace

LinkChoice Read_Configuration(const fs::path& file) {
  LinkChoice choice;
  std::istringstream lines(Read_Whole_File(file).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == line.npos) continue;
    const std::string key = Trim_Config_Line(line);
    const std::string value = Trim_Config_Line(line.substr(equals + 1));
    if (key.starts_with("app_name")) choice.application = value;
    if (key.starts_with("icon_name")) choice.icon = value;
    if (key.starts_with("link_name")) choice.linkName = value;
  }
  return choice;
}

void Complete_From_Client_Code(const fs::path& file, LinkChoice& choice) {
  const auto text = Read_Whole_File(file);
  if (!text) return;
  const std::string line = text->substr(0, text->find_first_of("\n\x04\x1A"));
  const Client* client =
      std::find_if(std::begin(kClients), std::end(kClients) - 1,
                   [&](const Client& row) { return line.find(row.code) != line.npos; });
  if (choice.icon.empty()) choice.icon = client->icon;
  if (choice.linkName.empty()) choice.linkName = client->linkName;
}

}  // namespace kiv::desklinker
