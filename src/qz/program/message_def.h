// A message that programs send each other: a run of the variables of kMessageSpace.
#pragma once

#include <cstdint>
#include <string>

#include "qz/program/code_ref.h"

namespace kiv {

// Its area lies inside global area 2.
struct MessageDef {
  // Bits of `flags`.
  static constexpr uint16_t kFieldTexts = 0x01;
  static constexpr uint16_t kNotIndexed = 0x02;
  static constexpr uint16_t kSealed = 0x08;
  static constexpr uint16_t kFirstEnvelope = 0x10;  // when sealed: envelope type 1 rather than 2

  uint16_t number = 0;
  uint16_t flags = 0;
  uint16_t firstItem = 0;  // an index of variable table 4, see Get_Var_Desc; the others follow it
  uint16_t itemCount = 0;
  uint32_t areaOffset = 0;  // the items' offsets count from the start of the global area too
  uint16_t dataLength = 0;
  uint16_t fixedLength = 0;        // field texts: leading bytes that travel as they are
  uint16_t firstVariableItem = 0;  // field texts: an index like firstItem
  uint16_t clearLength = 0;        // bytes that sealing leaves readable
  uint16_t priority = 0;
  CodeRef beforeSend;
  CodeRef onArrival;
  std::string fixType;  // empty: not a FIX message
  std::string name;

  uint32_t lastSender = 0;  // kept at run time
};

}  // namespace kiv
