// The reading position in compiled code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "qz/program/bytecode.h"
#include "qz/program/code_ref.h"

namespace kiv {

// A bounded reader whose positions count from the start of its code, as jumps do. It is cheap to
// copy, which is how a place is remembered, and must not outlive the CodeRef that it reads.
class CodeCursor : public ByteReader {
 public:
  explicit CodeCursor(const CodeRef& code) : ByteReader(code.Bytes()), code_(&code) {}
  explicit CodeCursor(CodeRef&&) = delete;
  CodeCursor(const CodeRef& code, size_t position, size_t end)
      : ByteReader(code.Bytes().substr(0, end)), code_(&code) {
    Seek(position);
  }

  const CodeRef& Code() const { return *code_; }

  // The code from the cursor on, for keeping.
  CodeRef Here() const { return code_->From(Position()); }

  // Takes the next byte if it is this one.
  bool Accept(uint8_t byte) {
    if (AtEnd() || Peek() != byte) return false;
    Skip(1);
    return true;
  }

  // A cursor over the next `length` bytes, which this one passes.
  CodeCursor Take(size_t length) {
    const size_t start = Position();
    Skip(length);
    return {*code_, start, Position()};
  }

 private:
  const CodeRef* code_;
};

inline uint8_t Read_Code_U8(CodeCursor& code) { return code.U8(); }
inline uint16_t Read_Code_U16(CodeCursor& code) { return code.U16(); }
inline uint32_t Read_Code_U32(CodeCursor& code) { return code.U32(); }

// Where a handler starts: its jumps count from the start of `code`.
struct CodeEntry {
  CodeRef code;
  uint16_t offset = 0;

  explicit operator bool() const { return static_cast<bool>(code); }
};

}  // namespace kiv
