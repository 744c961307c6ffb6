// Describes once where the fields of a structure lie in a record, for both reading and writing it.
//
//   void Describe(Layout& at, KeyEntry& key) {
//     at.Number(0, key.keyCode);
//     at.Code(4, key.procedure);
//   }
//
// The same function is run to decode, to encode, and once to measure the structure, which is as
// long as its last field reaches. A stored form that differs from the member goes through a local
// that is set from the member before the call and copied back after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "qz/program/format/decode_budget.h"
#include "qz/program/format/record.h"

namespace kiv {

class Layout {
 public:
  // Nothing when a field lies outside the record, or when the budget runs out, as it does in a
  // cycle.
  template <typename T>
  static std::optional<T> Decode(const Record& record, DecodeBudget& budget) {
    Pass pass{.mode = Mode::Decode, .source = &record, .budget = &budget};
    T value{};
    Layout(pass, 0, 0).Visit(0, value);
    if (pass.failed) return std::nullopt;
    return value;
  }

  template <typename T>
  static Record Encode(T value) {
    Pass pass{.mode = Mode::Encode};
    Layout top(pass, 0, 0);
    top.Visit(top.Allocate(ShapeOf<T>().size), value);
    return top.Finish();
  }

  template <Scalar T>
  void Number(size_t offset, T& value) {
    Bytes(offset, &value, sizeof value);
  }

  // A truth value kept as a number.
  template <Scalar Stored>
  void Flag(size_t offset, bool& value) {
    Stored stored = value ? 1 : 0;
    Number(offset, stored);
    value = stored != 0;
  }

  // Pointer slots. An empty text is stored as a null pointer; a decoded view points into the
  // record.
  void Text(size_t offset, std::string& text);
  void Text(size_t offset, std::string_view& text);
  void Code(size_t offset, CodeRef& code);

  template <typename T>
  void Pointer(size_t offset, bool& present, T& value) {
    const auto target = Follow(offset, present, [] { return ShapeOf<T>().size; });
    present = target.has_value();
    if (target) Visit(*target, value);
  }

  template <typename T>
  void Pointer(size_t offset, std::optional<T>& value) {
    const auto target = Follow(offset, value.has_value(), [] { return ShapeOf<T>().size; });
    if (target) Visit(*target, value ? *value : value.emplace());
  }

  template <typename T>
  void Pointer(size_t offset, std::shared_ptr<T>& value) {
    const auto target = Follow(offset, value != nullptr, [] { return ShapeOf<T>().size; });
    if (!target) return;
    if (!value) value = std::make_shared<T>();
    Visit(*target, *value);
  }

  // A count, and a pointer to that many structures in a row.
  template <Scalar Count, typename T>
  void Array(size_t countOffset, size_t offset, std::vector<T>& values) {
    auto count = static_cast<Count>(values.size());
    Number(countOffset, count);
    const auto target = Follow(offset, count != 0, [&] { return count * ShapeOf<T>().size; });
    if (!target && count != 0) Fail();
    for (size_t i = 0; target && i < count && Ok(); ++i) {
      Visit(*target + i * ShapeOf<T>().size, Element(values, i));
    }
  }

  // A pointer to structures in a row, ended by one whose first 16 bits are zero.
  template <typename T>
  void EndedArray(size_t offset, std::optional<std::vector<T>>& values) {
    auto target = Follow(offset, values.has_value(),
                         [&] { return (values->size() + 1) * ShapeOf<T>().size; });
    if (!target) return;
    if (!values) values.emplace();
    for (size_t i = 0; Decoding() ? !IsEndMark(*target) : i < values->size(); ++i) {
      Visit(*target, Element(*values, i));
      *target += ShapeOf<T>().size;
    }
  }

  // A pointer to the first of a list of structures, each of which describes its Next slot.
  template <typename T>
  void Chain(size_t offset, std::vector<T>& values) {
    Layout holder = *this;
    for (size_t i = 0;; ++i) {
      const auto target =
          holder.Follow(offset, i < values.size(), [] { return ShapeOf<T>().size; });
      if (!target) return;
      Visit(*target, Element(values, i));
      holder.base_ = *target;
      offset = ShapeOf<T>().next;
    }
  }
  void Next(size_t offset);

  // Bytes that belong to the structure but carry nothing.
  void Unused(size_t offset, size_t width);

  bool Decoding() const { return pass_->mode == Mode::Decode; }

 private:
  enum class Mode { Measure, Decode, Encode };

  struct Shape {
    size_t size = 0;
    size_t next = 0;
  };

  struct Pass {
    Mode mode;
    // Measuring
    Shape shape{};
    std::vector<bool> taken{};
    // Decoding
    const Record* source = nullptr;
    DecodeBudget* budget = nullptr;
    bool failed = false;
    // Encoding
    std::string body{};
    std::vector<uint32_t> relocations{};
  };

  Layout(Pass& pass, size_t base, int depth) : pass_(&pass), base_(base), depth_(depth) {}

  template <typename T>
  static const Shape& ShapeOf() {
    static const Shape shape = [] {
      Pass pass{.mode = Mode::Measure};
      Layout at(pass, 0, 0);
      T value{};
      at.Run(value);
      return pass.shape;
    }();
    return shape;
  }

  template <typename T>
  void Run(T& value) {
    if constexpr (Scalar<T>) {
      Number(0, value);
    } else {
      Describe(*this, value);
    }
  }

  template <typename T>
  void Visit(size_t base, T& value) {
    if (MayEnter(sizeof value)) Layout(*pass_, base, depth_ + 1).Run(value);
  }

  template <typename T>
  static T& Element(std::vector<T>& values, size_t index) {
    return index < values.size() ? values[index] : values.emplace_back();
  }

  // Where the slot leads: to what the record holds or, when encoding something `present`, to new
  // bytes. The size is asked for only then, since a structure may lead to its own kind.
  template <typename Size>
  std::optional<size_t> Follow(size_t offset, bool present, Size size) {
    if (pass_->mode != Mode::Encode) return ReadSlot(offset);
    if (!present) return std::nullopt;
    return WriteSlot(offset, Allocate(size()));
  }

  void Bytes(size_t offset, void* value, size_t width);
  std::optional<size_t> ReadSlot(size_t offset);
  size_t WriteSlot(size_t offset, size_t target);
  size_t Allocate(size_t size);
  bool IsEndMark(size_t position);
  bool MayEnter(size_t memory);
  void Measure(size_t offset, size_t width);
  Record Finish();

  bool Ok() const { return !pass_->failed; }
  void Fail() { pass_->failed = true; }

  Pass* pass_;
  size_t base_;  // of the structure being described, in the record
  int depth_;
};

}  // namespace kiv
