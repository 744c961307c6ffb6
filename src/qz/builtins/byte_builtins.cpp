// Data items as raw storage: bytes, and fields of bits packed from the lowest bit of the first
// byte.
#include <algorithm>
#include <climits>

#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

constexpr RuntimeError kOutsideItem = RuntimeError::SubscriptOutOfBounds;
constexpr int kValueBits = 32;

// An item that is used in place. The operands after it can run code that moves its storage, so
// that is looked up only once they are read.
class RawItem {
 public:
  explicit RawItem(Statement& call) : place_(call) { Decode(call); }

  std::span<char> Storage() const {
    Statement place = place_;
    return Decode(place).Storage();
  }

 private:
  static Operand Decode(Statement& call) {
    Operand operand;
    Require(Decode_Operand(call, Allow::Anything, operand));
    if (operand.isLiteral) Require(RuntimeError::UnknownItem);
    return operand;
  }

  Statement place_;
};

// Whether `count` bytes or bits from `offset` on lie within `size`.
bool Lies_Within(int64_t offset, int64_t count, size_t size) {
  return offset >= 0 && count >= 0 && offset + count <= static_cast<int64_t>(size);
}

bool Has_Field(std::span<const char> storage, int width, int number) {
  return number >= 0 && Lies_Within(int64_t{width} * number, width, storage.size() * CHAR_BIT);
}

uint32_t Get_Bits(std::span<const char> storage, int width, int number) {
  uint32_t value = 0;
  for (int bit = 0; bit < std::min(width, kValueBits); ++bit) {
    const int place = width * number + bit;
    const uint32_t byte = static_cast<uint8_t>(storage[place / CHAR_BIT]);
    value |= (byte >> (place % CHAR_BIT) & 1U) << bit;
  }
  return value;
}

void Set_Bits(std::span<char> storage, int width, int number, uint32_t value) {
  for (int bit = 0; bit < width; ++bit, value >>= 1) {
    const int place = width * number + bit;
    const int mask = 1 << (place % CHAR_BIT);
    char& byte = storage[place / CHAR_BIT];
    byte = static_cast<char>((value & 1U) != 0 ? byte | mask : byte & ~mask);
  }
}

StatementResult Builtin_BITS(Statement& call) {
  const RawItem item(call);
  const int width = call.Short();
  const int number = call.Short();
  const int newValue = call.ShortOr(-1);
  Trace_Details({LogItem::Integer(width), LogItem::Integer(number), LogItem::Integer(newValue)});

  const std::span<char> storage = item.Storage();
  if (!Has_Field(storage, width, number)) return Raise_Runtime_Error(kOutsideItem);
  const uint32_t previous = Get_Bits(storage, width, number);
  if (newValue >= 0) Set_Bits(storage, width, number, newValue);
  return call.ReturnShort(static_cast<int>(previous));
}

StatementResult Builtin_SIGUIENTES_BITS(Statement& call) {
  const RawItem item(call);
  const int width = call.Short();
  const int first = call.Short() + 1;
  const auto skipped = static_cast<uint16_t>(call.ShortOr(0));
  Trace_Details({LogItem::Integer(width), LogItem::Integer(first - 1), LogItem::Integer(skipped)});

  const std::span<char> storage = item.Storage();
  if (width <= 0 || first < 0 || (first + 1) * width / CHAR_BIT > std::ssize(storage)) {
    return Raise_Runtime_Error(kOutsideItem);
  }
  for (int number = first; number <= INT16_MAX && Has_Field(storage, width, number); ++number) {
    if (Get_Bits(storage, width, number) != skipped) return call.ReturnShort(number);
  }
  return call.ReturnShort(-1);
}

StatementResult Builtin_INTERCAMBIO_BYTES(Statement& call) {
  Value value = call.Item();
  const int count = std::max<int>(call.Short(), 0);
  Trace_Details({LogItem::Raw(value.bytes), LogItem::Integer(count)});
  if (count > 1 && count > std::ssize(value.bytes)) return Raise_Runtime_Error(kOutsideItem);
  if (count > 1) std::reverse(value.bytes.begin(), value.bytes.begin() + count);
  return call.Return(value.View());
}

// An empty pattern fills with zero bytes.
void Fill_With(std::span<char> out, std::string_view pattern) {
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = pattern.empty() ? '\0' : pattern[i % pattern.size()];
}

// An item is copied; a literal is repeated.
StatementResult Builtin_COPIAR_BYTES(Statement& call) {
  const RawItem item(call);
  const InOut source(call, Allow::Anything);
  const int targetOffset = call.Short();
  const int sourceOffset = call.Short();
  int64_t length = call.ShortOr(0);

  const std::span<char> target = item.Storage();
  const std::string_view bytes = source.IsLiteral() ? source.Text() : source.Get().bytes;
  if (length == 0) length = std::ssize(target) - targetOffset;
  if (!Lies_Within(targetOffset, length, target.size()) ||
      !Lies_Within(sourceOffset, source.IsLiteral() ? 0 : length, bytes.size())) {
    return Raise_Runtime_Error(kOutsideItem);
  }
  Fill_With(target.subspan(targetOffset, length), bytes.substr(sourceOffset));
  Trace_Details({LogItem::Bracketed("dest_result ="),
                 LogItem::Raw(std::string_view(target.data(), target.size())),
                 LogItem::Bracketed("src bytes ="), LogItem::Raw(bytes),
                 LogItem::Bracketed("pos_dest ="), LogItem::Integer(targetOffset),
                 LogItem::Bracketed("pos_src ="), LogItem::Integer(sourceOffset),
                 LogItem::Bracketed("len_to_copy ="), LogItem::Integer(length)});
  return kGoOn;
}

}  // namespace

void Install_Byte_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Bits, "BITS", Builtin_BITS},
      {SiguientesBits, "SIGUIENTES_BITS", Builtin_SIGUIENTES_BITS},
      {IntercambioBytes, "INTERCAMBIO_BYTES", Builtin_INTERCAMBIO_BYTES},
      {CopiarBytes, "COPIAR_BYTES", Builtin_COPIAR_BYTES},
  });
}

}  // namespace kiv
