// One entry of the key table of an item, a container or a menu.
#pragma once

#include <cstdint>

#include "qz/program/code_ref.h"

namespace kiv {

struct KeyEntry {
  uint16_t keyCode = 0;  // a key or an event
  uint16_t command = 0;  // the position of the menu entry to run when there is no procedure
  CodeRef procedure;
};

}  // namespace kiv
