// Little-endian bytes from and for the outside: files, frames, queue records.
//
// Runs of bytes are std::string and std::string_view throughout the system, as texts are.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kiv {

static_assert(std::endian::native == std::endian::little);

template <typename T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Unaligned access. The caller has checked that sizeof(T) bytes are there.
template <Scalar T>
T Load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <Scalar T>
void Store(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A bounded cursor over bytes that it does not own. A read past the end gives zero or an empty
// view and fails the reader for good, so a decoder reads all its fields and asks Ok() once.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return position_ == bytes_.size(); }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  std::string_view All() const { return bytes_; }

  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

  ByteReader& Seek(size_t position) {
    if (ok_ && position <= bytes_.size()) {
      position_ = position;
    } else {
      Fail();
    }
    return *this;
  }

  void Skip(size_t count) { Bytes(count); }

  template <Scalar T>
  T Read() {
    const std::string_view bytes = Bytes(sizeof(T));
    return bytes.empty() ? T{} : Load<T>(bytes.data());
  }

  uint8_t U8() { return Read<uint8_t>(); }
  uint16_t U16() { return Read<uint16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  uint64_t U64() { return Read<uint64_t>(); }
  int16_t I16() { return Read<int16_t>(); }
  int32_t I32() { return Read<int32_t>(); }
  int64_t I64() { return Read<int64_t>(); }
  double F64() { return Read<double>(); }

  // The next byte without taking it; 0 at the end, which is no failure.
  uint8_t Peek() const { return AtEnd() ? 0 : static_cast<uint8_t>(bytes_[position_]); }

  std::string_view Bytes(size_t count) {
    if (count > Remaining()) {
      Fail();
      return {};
    }
    return {bytes_.data() + std::exchange(position_, position_ + count), count};
  }

  std::string_view Rest() { return Bytes(Remaining()); }

  // A text and its terminating zero, which must be there.
  std::string_view ZeroTerminated() {
    const std::string_view text = Bytes(bytes_.substr(position_).find('\0'));
    Skip(1);
    return text;
  }

  // A field of fixed width, cut at its first zero.
  std::string_view PaddedText(size_t width) {
    const std::string_view field = Bytes(width);
    return field.substr(0, field.find('\0'));
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

// The writing counterpart of ByteReader. Calls chain.
class ByteWriter {
 public:
  template <Scalar T>
  ByteWriter& Write(T value) {
    return WriteAt(bytes_.size(), value);
  }

  // Overwrites what is at `offset`, growing with zeros when needed.
  template <Scalar T>
  ByteWriter& WriteAt(size_t offset, T value) {
    if (bytes_.size() < offset + sizeof value) bytes_.resize(offset + sizeof value);
    Store(bytes_.data() + offset, value);
    return *this;
  }

  ByteWriter& U8(uint8_t value) { return Write(value); }
  ByteWriter& U16(uint16_t value) { return Write(value); }
  ByteWriter& U32(uint32_t value) { return Write(value); }
  ByteWriter& U64(uint64_t value) { return Write(value); }
  ByteWriter& I16(int16_t value) { return Write(value); }
  ByteWriter& I32(int32_t value) { return Write(value); }
  ByteWriter& I64(int64_t value) { return Write(value); }
  ByteWriter& F64(double value) { return Write(value); }

  ByteWriter& Bytes(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }

  ByteWriter& Zeros(size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }

  ByteWriter& ZeroTerminated(std::string_view text) { return Bytes(text).U8(0); }

  // Exactly `width` bytes: the text, cut or filled with zeros.
  ByteWriter& PaddedText(std::string_view text, size_t width) {
    text = text.substr(0, width);
    return Bytes(text).Zeros(width - text.size());
  }

  size_t Size() const { return bytes_.size(); }
  std::string_view View() const { return bytes_; }
  std::string Take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;
};

}  // namespace kiv
