// Which application the desktop shortcut starts, and what the shortcut looks like.
#pragma once

#include <string>

#include "platform/paths.h"

namespace kiv::desklinker {

struct LinkChoice {
  std::string application = "myov";
  std::string icon;
  std::string linkName;
};

// From shortcut.cfg, when there is one.
LinkChoice Read_Configuration(const fs::path& file);

// Fills what the configuration left empty, by the client code on the first line of qzn.txt.
void Complete_From_Client_Code(const fs::path& file, LinkChoice& choice);

}  // namespace kiv::desklinker
