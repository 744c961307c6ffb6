// A menu: a flat list of entries whose levels open and close sub-menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qz/program/code_ref.h"
#include "qz/program/key_entry.h"

namespace kiv {

// The n-th entry goes with the n-th PhaseEntry of the menu's object.
struct MenuEntry {
  std::string caption;
  CodeRef enableCondition;
  CodeRef checkCondition;
  CodeRef hideCondition;
  CodeRef dynamicCaption;
  CodeRef procedure;
  uint16_t flags = 0;
  int16_t level = 0;  // above 0 it opens a sub-menu; below 0 it is the last of that many
  uint16_t command = 0;
  bool pressed = false;  // tool bars
  uint8_t flattenFlags = 0;
  CodeRef tip;  // a text program, for a tool bar's button; none: its caption is its tip
};

struct MenuDef {
  std::vector<MenuEntry> entries;
  CodeRef procedure;  // for the entries without one
  uint16_t flags = 0;
  uint16_t popupFlags = 0;
  int16_t row = 0;  // of a pop-up; 0: at the pointer
  int16_t column = 0;
  CodeRef title;
  std::vector<KeyEntry> keys;  // accelerators
};

}  // namespace kiv
