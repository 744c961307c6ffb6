// The parts of HTML pages that a browser can send back, by the numbers that the pages give them.
// Interpreter thread only.
#pragma once

#include <compare>
#include <memory>
#include <optional>
#include <string>

#include "db/record_types.h"
#include "qz/program/numbers.h"

namespace kiv::rz {

struct Requester {
  uint32_t address = 0;
  uint16_t port = 0;

  auto operator<=>(const Requester&) const = default;
};

struct ShownRecord {
  FileNumber file;
  ViewNumber view;
  RecordPosition position;
};

struct HtmlElement {
  ObjectId object = 0;
  // What the page showed. Only a page itself, and what the user can follow, keep it.
  bool keepsState = false;
  std::string persistents{};
  std::optional<ShownRecord> record{};
  std::shared_ptr<const HtmlElement> page{};  // null for a page itself
};

using HtmlElementPtr = std::shared_ptr<const HtmlElement>;

// Each requester's numbers start at 100.
uint32_t Html_Register_Element(Requester requester, HtmlElementPtr element);
// Null for a number that this requester was never given.
HtmlElementPtr Html_Find_Element(uint32_t number, Requester requester);
void Html_Clear_Elements();

}  // namespace kiv::rz
