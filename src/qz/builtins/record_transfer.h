// Copying the orders of a book, a memory file in price order, into another memory file whose
// records begin alike (docs/order-books.md). The source is left on its record. Errors are raised,
// and end a transfer with the count that it had reached. Interpreter thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qz/interpreter/value.h"
#include "qz/program/bytecode.h"

namespace kiv {

enum TransferSlot : size_t {
  kQuantitySlot,
  kPriceSlot,
  kOwnerSlot,  // in a list transfer, it receives the price
  kPieceSlot,
  kPieceNumberSlot,
  kReversedPriceSlot,
  kCopiedFromSlot,
  kCopiedToSlot,
  kTransferSlotCount,
};

struct TransferRequest {
  OperandRef source;
  OperandRef target;
  // 'C' copy, 'M' split into pieces, 'U' test or 'L' list; then 'o' for ascending prices; then 'S'
  // to number every piece 1.
  std::string operation;
  std::string excludedOwner{};
  double limit = 0;
  double amount = 0;
  std::array<ItemDesc, kTransferSlotCount> slots{};  // of type None when absent
};

// These answer the number of records written. When orders were looked at in vain, the answer is -2
// if the limit lies beyond their price, and -1 if it is their price.

// Every order within the limit.
int Transfer_By_Price(const TransferRequest& request);
// The first price level within the limit that holds the amount.
int Transfer_By_Price_Amount(const TransferRequest& request);
// The next such level of the last transfer; 0 when that has nothing to go on with.
int Transfer_Next();

// The orders whose first slot is in the named list.
int Transfer_List(const TransferRequest& request, std::string_view list);

// How the field must compare with the value.
enum class LocateTest : uint8_t { Equal = 1, AtMost = 2, Below = 3, Above = 4, AtLeast = 5 };

// The place, from 1 and in the order of the first key, of the first record that passes the test; 0
// for none. The search starts at the first record or after the current one, and moves nothing.
Evaluated<uint32_t> Locate_Value(const ValueView& value, LocateTest test, FileNumber file,
                                 const ItemDesc& field, bool fromFirst);

}  // namespace kiv
