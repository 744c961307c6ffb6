/*
 * Reads compiled order bytes from front to back, taking each one off as it is understood. A fault
 * ends the reading and drops the entry it is in, while the finished entries stay in the result. A
 * zero byte where an entry would start, or the end of the bytes there, ends it normally.
 */
#include "kiv/grid/model/order_spec.h"

#include <cstdlib>

namespace kiv {
namespace {

constexpr char kEndOfKeys = '\x80';
constexpr int kFirstSpecialCode = 120;

class OrderReader {
 public:
  OrderReader(std::string_view bytes, int columnCount) : rest_(bytes), columnCount_(columnCount) {}

  GridOrderSpec Read() {
    GridOrderSpec spec;
    while (spec.valid && !rest_.empty() && rest_.front() != '\0') {
      OrderEntry entry = spec.entries.empty() ? OrderEntry{} : Carried_Over(spec.entries.back());
      spec.valid = ReadEntry(entry);
      if (spec.valid) spec.entries.push_back(std::move(entry));
    }
    return spec;
  }

 private:
  static OrderEntry Carried_Over(const OrderEntry& earlier) {
    return {.descending = earlier.descending,
            .ordersByMergeKey = earlier.ordersByMergeKey,
            .keepsMergeDirection = earlier.keepsMergeDirection};
  }

  bool Accept(char mark) {
    if (!rest_.starts_with(mark)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  std::optional<SortKey> ReadColumn() {
    if (rest_.empty()) return std::nullopt;
    // Plain char may be unsigned, which would lose the descending codes. With 5 columns, the byte
    // 0xFD is -3 and gives column 2 descending, while 6 is refused.
    const int code = static_cast<signed char>(rest_.front());
    rest_.remove_prefix(1);
    const int number = std::abs(code);
    if (number == 0 || (number > columnCount_ && number < kFirstSpecialCode)) return std::nullopt;
    return SortKey{.column = number - 1, .descending = code < 0};
  }

  bool ReadEntry(OrderEntry& entry) {
    const std::optional<SortKey> heading = ReadColumn();
    if (!heading) return false;
    entry.column = heading->column;
    entry.descending |= heading->descending;
    entry.chosen = Accept('}');
    entry.ordersByMergeKey |= Accept('|');
    entry.keepsMergeDirection |= Accept('~');

    // The end byte is tested before ReadColumn, which would take it for -128 and accept it. If the
    // bytes run out before it, the entry is invalid.
    while (!Accept(kEndOfKeys)) {
      const bool forTyping = Accept('{');
      std::optional<SortKey> key = ReadColumn();
      if (!key) return false;
      if (forTyping) {
        entry.typeAheadColumn = key->column;
      } else {
        key->ignoresReverse = Accept('~');
        entry.keys.push_back(*key);
      }
    }
    return true;
  }

  std::string_view rest_;
  int columnCount_;
};

}  // namespace

GridOrderSpec Parse_Order_Spec(std::string_view bytes, int columnCount) {
  return OrderReader(bytes, columnCount).Read();
}

}  // namespace kiv
