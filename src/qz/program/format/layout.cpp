/*
 * Moves values and pointer slots between memory and a record's bytes, in the mode that the Pass
 * carries. All structures visited in one decode share that Pass, so Fail marks the whole decode:
 * later slots read as null and no further structure is entered. When encoding, space is allocated
 * first, then its slot is written and noted, and Finish turns the result into a record.
 */
#include "qz/program/format/layout.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace kiv {
namespace {

constexpr int kMaxNesting = 128;

}  // namespace

void Layout::Bytes(size_t offset, void* value, size_t width) {
  const size_t position = base_ + offset;
  switch (pass_->mode) {
    case Mode::Measure: Measure(offset, width); break;
    // The space was allocated from the measured size, so a Describe must reach the same last
    // offset for an empty value as for a full one.
    case Mode::Encode: std::memcpy(pass_->body.data() + position, value, width); break;
    case Mode::Decode:
      if (position + width > pass_->source->body->size()) return Fail();
      std::memcpy(value, pass_->source->body->data() + position, width);
      break;
  }
}

void Layout::Text(size_t offset, std::string_view& text) {
  const auto target = Follow(offset, !text.empty(), [&] { return text.size() + 1; });
  if (!target) return;
  if (!Decoding()) {
    pass_->body.replace(*target, text.size(), text);
    return;
  }
  ByteReader reader(*pass_->source->body);
  text = reader.Seek(*target).ZeroTerminated();
  if (!reader.Ok() || !pass_->budget->Spend(text.size())) Fail();
}

void Layout::Text(size_t offset, std::string& text) {
  std::string_view view = text;
  Text(offset, view);
  if (Decoding()) text = view;
}

void Layout::Code(size_t offset, CodeRef& code) {
  const auto target = Follow(offset, static_cast<bool>(code), [&] { return code.Bytes().size(); });
  if (!target) return;
  if (Decoding()) {
    const SharedBytes& body = pass_->source->body;
    code = CodeRef(body, std::string_view(*body).substr(*target));
  } else {
    pass_->body.replace(*target, code.Bytes().size(), code.Bytes());
  }
}

void Layout::Next(size_t offset) {
  if (pass_->mode != Mode::Measure) return;
  pass_->shape.next = offset;
  pass_->shape.size = std::max(pass_->shape.size, offset + kSlotSize);
}

void Layout::Unused(size_t offset, size_t width) {
  if (pass_->mode == Mode::Measure) Measure(offset, width);
}

// A slot that is not relocated is null, whatever it holds.
std::optional<size_t> Layout::ReadSlot(size_t offset) {
  uint64_t slot = 0;
  Number(offset, slot);
  if (!Decoding() || !Ok()) return std::nullopt;
  if (!std::ranges::binary_search(pass_->source->relocations, base_ + offset)) return std::nullopt;
  return static_cast<uint32_t>(slot);
}

size_t Layout::WriteSlot(size_t offset, size_t target) {
  uint64_t slot = target;
  Number(offset, slot);
  pass_->relocations.push_back(static_cast<uint32_t>(base_ + offset));
  return target;
}

size_t Layout::Allocate(size_t size) {
  // Offsets are handed out instead of pointers, as the body may move when it grows. The zero fill
  // supplies null slots, the zero that ends a text and the end mark of an EndedArray.
  pass_->body.append(size, '\0');
  return pass_->body.size() - size;
}

bool Layout::IsEndMark(size_t position) {
  uint16_t mark = 0;
  Layout(*pass_, position, depth_).Number(0, mark);
  // A failed pass also counts as the end; otherwise EndedArray would not stop once the budget ran
  // out.
  return mark == 0 || !Ok();
}

bool Layout::MayEnter(size_t memory) {
  // Each level of nesting is a recursive call, so depth is bounded apart from memory. A Chain
  // visits its structures at one depth, however long it is.
  if (Decoding() && (depth_ >= kMaxNesting || !pass_->budget->Spend(memory))) Fail();
  return Ok();
}

// Every structure is measured before it is first written, which catches a field put on top of
// another.
void Layout::Measure(size_t offset, size_t width) {
  std::vector<bool>& taken = pass_->taken;
  taken.resize(std::max(taken.size(), offset + width));
  for (size_t position = offset; position < offset + width; ++position) {
    if (taken[position]) throw std::logic_error(fmt::format("two fields share byte {}", position));
    taken[position] = true;
  }
  pass_->shape.size = std::max(pass_->shape.size, offset + width);
}

Record Layout::Finish() {
  // Slots are noted in visiting order, where a nested slot at 60 can come before its holder's next
  // one at 12, and the binary search in ReadSlot needs them ascending.
  std::ranges::sort(pass_->relocations);
  return {std::make_shared<const std::string>(std::move(pass_->body)),
          std::move(pass_->relocations)};
}

}  // namespace kiv
