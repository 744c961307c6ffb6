#include "qz/builtins/record_transfer.h"

#include <algorithm>

#include "db/file_layer.h"
#include "db/memory/file_mem.h"
#include "qz/base/number_text.h"
#include "qz/base/text.h"
#include "qz/builtins/named_lists.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/walks.h"
#include "qz/values/conversion.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

constexpr int kNothingAtTheLimit = -1;
constexpr int kNothingShortOfTheLimit = -2;
constexpr size_t kLongestOwner = 15;

// Orders are gathered before any is written, since a write can run code that changes the book.
using Orders = std::vector<std::string>;

struct Continuation {
  TransferRequest request;
  RecordPosition position;
};

std::optional<Continuation> continuation;

struct Rounding {
  Rounding() { Set_Rounding(true); }
  ~Rounding() { Set_Rounding(false); }
};

// The source of a transfer, as its request sees it.
class Book {
 public:
  explicit Book(const TransferRequest& request) : request_(request) {}

  // False at the end of the book. A book that cannot be read is the call's error, never a short
  // book.
  bool ReadFirst() const {
    return Walk_Must_Go_On(Read_First(request_.source.file, request_.source.space));
  }
  bool ReadNext() const {
    return Walk_Must_Go_On(Read_Next(request_.source.file, request_.source.space));
  }
  std::string Current() const { return Copy_Of_Record(request_.source); }

  bool IsAscending() const { return request_.operation.size() > 1 && request_.operation[1] == 'o'; }
  double Number(std::string_view order, TransferSlot slot) const {
    return Get_Number_Field(order, request_.slots[slot]);
  }
  double Price(std::string_view order) const { return Number(order, kPriceSlot); }

  bool IsWithinLimit(std::string_view order) const {
    return IsAscending() ? Price(order) <= request_.limit : Price(order) >= request_.limit;
  }

  bool IsExcluded(std::string_view order) const {
    const ItemDesc& owner = request_.slots[kOwnerSlot];
    return owner.type != ValueType::None &&
           Until_Nul(Field_Bytes(order, owner)) ==
               request_.excludedOwner.substr(0, std::min<size_t>(owner.length, kLongestOwner));
  }

  int AnswerInVain(std::string_view order) const {
    return Is_Near_Zero(Price(order) - request_.limit) ? kNothingAtTheLimit
                                                       : kNothingShortOfTheLimit;
  }

 private:
  const TransferRequest& request_;
};

// Makes the target's records out of orders.
class TargetWriter {
 public:
  explicit TargetWriter(const TransferRequest& request) : request_(request), book_(request) {}

  // The number of records written; for a test, 1 when an order has a quantity.
  int Process(const Orders& orders) {
    const Rounding rounding;
    return UntilFailure([&] {
      for (const std::string& order : orders) {
        Load(order);
        if (request_.operation.starts_with('C')) Write();
        if (request_.operation.starts_with('M')) WritePieces(order);
        if (request_.operation.starts_with('U') && book_.Number(order, kQuantitySlot) > 0)
          written_ = 1;
      }
    });
  }

  int Copy(const Orders& orders, std::optional<TransferSlot> priceSlot = {}) {
    return UntilFailure([&] {
      for (const std::string& order : orders) {
        Load(order);
        if (priceSlot) PutReversedPrice(*priceSlot, order);
        Write();
      }
    });
  }

 private:
  template <typename Work>
  int UntilFailure(Work work) {
    try {
      work();
    } catch (const StatementFailure& failure) {
      Raise_Runtime_Error(failure.error);
    }
    return written_;
  }

  void Load(std::string_view order) const {
    if (const RecordView* view = Get_View(request_.target.file, request_.target.space))
      view->Assign(order);
  }

  void Write() {
    Require(Write_Record(request_.target.file, request_.target.space, kWriteAfterCurrent));
    ++written_;
  }

  // An absent slot takes nothing.
  void Put(TransferSlot slot, std::string_view value, const ItemDesc& from) const {
    const ItemDesc& field = request_.slots[slot];
    const std::span<char> storage = Field_Storage(Record_Buffer(request_.target), field);
    if (!storage.empty()) Require(Convert_Value(storage, value, field, from));
  }

  void PutNumber(TransferSlot slot, double number) const {
    char bytes[sizeof number];
    Store_Floating(bytes, number, ValueType::Double);
    Put(slot, {bytes, sizeof bytes}, Make_Item_Desc(ValueType::Double));
  }

  void PutReversedPrice(TransferSlot slot, std::string_view order) const {
    const ItemDesc& field = request_.slots[kPriceSlot];
    std::string price = Normalize_Decimal_Text(Value_To_Text(Field_Bytes(order, field), field), 0);
    if (!book_.IsAscending() && book_.Price(order) != 0) {
      price = price.starts_with('-') ? price.substr(1) : '-' + price;
    }
    Put(slot, price, Text_Value(price).desc);
  }

  void WritePieces(std::string_view order) {
    const ItemDesc& copied = request_.slots[kCopiedFromSlot];
    Put(kCopiedToSlot, Field_Bytes(order, copied), copied);
    PutReversedPrice(kReversedPriceSlot, order);
    const double quantity = book_.Number(order, kQuantitySlot);
    if (quantity <= 0) {
      PutNumber(kPieceNumberSlot, 1);
      return Write();
    }

    const bool numbersAllOne = request_.operation.size() > 2 && request_.operation[2] == 'S';
    double largest = book_.Number(order, kPieceSlot);
    if (largest <= 0 || Is_Near_Zero(largest)) largest = quantity;
    PutNumber(kQuantitySlot, quantity);
    double rest = quantity;
    for (int piece = 1; piece == 1 || (rest > 0 && !Is_Near_Zero(rest)); ++piece) {
      PutNumber(kPieceSlot, std::min(rest, largest));
      PutNumber(kPieceNumberSlot, numbersAllOne ? 1 : piece);
      Write();
      rest = quantity - piece * largest;
    }
  }

  const TransferRequest& request_;
  Book book_;
  int written_ = 0;
};

RuntimeError Check_View(OperandRef view) {
  const RecordFile* file = Get_File(view.file);
  if (file == nullptr || !file->IsMemory()) return RuntimeError::OperandNotAllowed;
  return Record_Buffer(view).empty() ? RuntimeError::FileNotOpen : RuntimeError::None;
}

bool Transfer_Setup(const TransferRequest& request) {
  continuation.reset();
  RuntimeError error = Check_View(request.source);
  if (!Failed(error)) error = Check_View(request.target);
  Raise_Runtime_Error(error);
  return !Failed(error);
}

struct PriceLevelOrders {
  Orders orders;
  double quantity = 0;
  bool bookGoesOn = false;  // and is on the first order of the next level
};

PriceLevelOrders Collect_Price_Level(const Book& book) {
  PriceLevelOrders level;
  const double price = book.Price(book.Current());
  do {
    std::string order = book.Current();
    if (book.IsExcluded(order)) continue;
    const double quantity = book.Number(order, kQuantitySlot);
    level.quantity += quantity > 0 ? quantity : book.Number(order, kPieceSlot);
    level.orders.push_back(std::move(order));
  } while ((level.bookGoesOn = book.ReadNext()) &&
           Is_Near_Zero(book.Price(book.Current()) - price));
  return level;
}

// From the source's current record on.
int Transfer_Level(const TransferRequest& request) {
  const Book book(request);
  const std::string first = book.Current();
  if (!book.IsWithinLimit(first)) return 0;
  PriceLevelOrders level;
  do {
    level = Collect_Price_Level(book);
    if (level.quantity < request.amount && !Nearly_Equal(level.quantity, request.amount)) continue;
    const std::optional<RecordPosition> next = Position_Of(request.source);
    if (level.bookGoesOn && next) continuation = {request, *next};
    std::erase_if(level.orders,
                  [&](const std::string& order) { return !book.IsWithinLimit(order); });
    return TargetWriter(request).Process(level.orders);
  } while (level.bookGoesOn && book.IsWithinLimit(book.Current()));

  // The program is shown the best order there was.
  TargetWriter(request).Copy({first});
  return book.AnswerInVain(first);
}

bool Passes(LocateTest test, int order) {
  switch (test) {
    case LocateTest::Equal: return order == 0;
    case LocateTest::AtMost: return order <= 0;
    case LocateTest::Below: return order < 0;
    case LocateTest::Above: return order > 0;
    case LocateTest::AtLeast: return order >= 0;
  }
  return false;
}

}  // namespace

int Transfer_By_Price(const TransferRequest& request) {
  if (!Transfer_Setup(request)) return 0;
  const ViewBookmark bookmark(request.source);
  const Book book(request);
  Orders orders;
  std::optional<std::string> lastExamined;
  for (bool found = book.ReadFirst(); found && book.IsWithinLimit(book.Current());
       found = book.ReadNext()) {
    lastExamined = book.Current();
    if (book.IsExcluded(*lastExamined)) continue;
    orders.push_back(*lastExamined);
    if (request.operation.starts_with('U') && book.Number(orders.back(), kQuantitySlot) > 0) break;
  }
  const int written = TargetWriter(request).Process(orders);
  return written == 0 && lastExamined ? book.AnswerInVain(*lastExamined) : written;
}

int Transfer_By_Price_Amount(const TransferRequest& request) {
  if (!Transfer_Setup(request)) return 0;
  const ViewBookmark bookmark(request.source);
  return Book(request).ReadFirst() ? Transfer_Level(request) : 0;
}

int Transfer_Next() {
  const std::optional<Continuation> resumed = std::exchange(continuation, std::nullopt);
  if (!resumed) return 0;
  const OperandRef source = resumed->request.source;
  const ViewBookmark bookmark(source);
  const RuntimeError error = Read_At_Position(source.file, source.space, resumed->position);
  Raise_Runtime_Error(error);
  return Failed(error) ? 0 : Transfer_Level(resumed->request);
}

int Transfer_List(const TransferRequest& request, std::string_view list) {
  if (!Transfer_Setup(request)) return 0;
  const ViewBookmark bookmark(request.source);
  const Book book(request);
  Orders orders;
  for (bool found = book.ReadFirst(); found; found = book.ReadNext()) {
    std::string order = book.Current();
    if (List_Contains(list, Field_Bytes(order, request.slots.front())))
      orders.push_back(std::move(order));
  }
  return TargetWriter(request).Copy(orders, kOwnerSlot);
}

Evaluated<uint32_t> Locate_Value(const ValueView& value, LocateTest test, FileNumber file,
                                 const ItemDesc& field, bool fromFirst) {
  const std::shared_ptr<FileMem> table = Memory_Table(file);
  if (!table) return {0, RuntimeError::OperandNotAllowed};
  std::string sought(field.length, '\0');
  if (const RuntimeError error = Convert_Value(sought, value.bytes, field, value.desc);
      Failed(error)) {
    return {0, error};
  }

  uint32_t place = fromFirst ? 1 : table->RecordOrdinal(1) + 1;
  for (const MemRecord* record = table->NthRecord(1, place); record != nullptr;
       record = table->Index(1)->Next(*record), ++place) {
    const Evaluated<int> order = Compare_Values(Field_Bytes(record->Bytes(), field), sought, field);
    if (!order) return {0, order.error};
    if (Passes(test, order.value)) return {place};
  }
  return {0};
}

}  // namespace kiv
