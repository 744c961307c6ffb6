// The grammar of compiled code below the opcodes (opcode.h): statement header, operands, lookups.
//
// operand    [kInlineBlock statements... EndProcedure] (literal | reference)
// literal    u8 ValueType, then: binary types in machine form; numeric text as u8 integer digits,
//            u8 decimals and the text with its zero; texts, dates and times with their zero
// reference  u8 kOperandReference | flags, OperandRef, then as the flags ask and in this order: one
//            operand for each dimension, a qualifying reference, an OperandRef and a lookup
// lookup     u8 (kLookupHasDefault: u16 length, default operand), u16 length of the rest,
//            u8 LookupFlags, OperandRef view, [OperandRef key or group unless the way is View],
//            the value that the mode asks for, [a further lookup when chained]
// key        operands..., u8 0  |  kKeyMarker, u16 length, bytes, u8 0
// file       kFileMarker, u16 number  |  operand that gives its name
// object     u8 0, u32 id  |  u8 not 0, operand that gives its name
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "qz/program/numbers.h"
#include "qz/program/opcode.h"

namespace kiv {

inline constexpr uint8_t kStatementMarker = 0x9A;

struct StatementHeader {
  static constexpr size_t kSize = 8;
  static constexpr size_t kLengthSize = 2;

  uint16_t length = 0;  // of the statement after this word
  Opcode opcode{};
  uint8_t marker = kStatementMarker;
  uint16_t source = 0;  // see Source_Name
  uint16_t line = 0;

  static StatementHeader Read(ByteReader& code) {
    return {code.U16(), code.Read<Opcode>(), code.U8(), code.U16(), code.U16()};
  }
  void Write(ByteWriter& code) const {
    code.U16(length).Write(opcode).U8(marker).U16(source).U16(line);
  }
};

// Bits of an operand's descriptor byte. Without kOperandReference the byte is a ValueType.
inline constexpr uint8_t kOperandSubscripted = 0x01;
inline constexpr uint8_t kOperandLookup = 0x02;
inline constexpr uint8_t kOperandQualified = 0x04;
inline constexpr uint8_t kOperandReference = 0x40;

// Bytes that stand where an operand could.
inline constexpr uint8_t kInlineBlock = '!';
inline constexpr uint8_t kEndOfOperands = '?';
inline constexpr uint8_t kEndOfList = 127;
inline constexpr uint8_t kKeyMarker = 17;
inline constexpr uint8_t kFileMarker = 20;
inline constexpr uint8_t kViewMarker = 21;
inline constexpr uint8_t kParameterFollows = 0;

// Pieces of a composite text, which ends with kEndOfOperands.
inline constexpr uint8_t kTextPiece = 28;       // a zero-terminated text follows
inline constexpr uint8_t kOtherTextPiece = 29;  // the same
inline constexpr uint8_t kAlternativePiece = 30;

// Entries of an options list, a range list or a persistent list; each ends with kEndOfList.
inline constexpr uint8_t kListValue = 1;
inline constexpr uint8_t kListDescription = 2;
inline constexpr uint8_t kListFromFile = 3;
inline constexpr uint8_t kListCheck = 4;
inline constexpr uint8_t kListCondition = 5;

// Variable spaces. Spaces 0 and 1 share one numbering of variables; space 2 has its own.
inline constexpr uint16_t kGlobalSpace = 0;
inline constexpr uint16_t kTemporarySpace = 1;  // has two buffers, see Select_Global_Area1
inline constexpr uint16_t kMessageSpace = 2;
inline constexpr uint16_t kLocalSpace =
    10000;  // of the running procedure; kLocalSpace + 1 + k: of depth k
inline constexpr uint16_t kParameterSpace = 20000;

struct OperandRef {
  static constexpr size_t kSize = 6;

  uint16_t file = 0;   // 0 for a variable
  uint16_t space = 0;  // a file's view, key or group, or a variable space
  uint16_t item = 0;   // from 1; 0 is the whole record

  bool IsField() const { return file != 0; }
  bool IsParameter() const { return file == 0 && space == kParameterSpace; }
  bool operator==(const OperandRef&) const = default;

  static OperandRef Read(ByteReader& code) { return {code.U16(), code.U16(), code.U16()}; }
  void Write(ByteWriter& code) const { code.U16(file).U16(space).U16(item); }
};

inline constexpr uint8_t kLookupHasDefault = 1;

enum class LookupWay : uint8_t { View = 0, Alias = 1, Key = 2, Group = 3 };

// Which record a lookup finds. It is also the mode of the read that finds it.
enum class LookupMode : uint8_t {
  Current = 0,
  First = 1,
  Last = 2,
  Previous = 3,
  Next = 4,
  AtPosition = 6,  // an operand with a saved position
  KeyEqual = 7,    // 7 to 10: key operands
  KeyAtLeast = 8,
  KeyAtMost = 9,
  KeyNearest = 10,  // at most, or else at least
  Numbered = 11,    // 11 to 13: an integer operand
  Forward = 12,
  Backward = 13,
  UnderCursor = 15,  // the record at the cursor of the current window's grid
};

struct LookupFlags {
  bool restore = false;  // read the view's former record again afterwards
  bool chained = false;
  LookupWay way = LookupWay::View;
  LookupMode mode = LookupMode::Current;

  static constexpr LookupFlags From(uint8_t byte) {
    return {(byte & 0x01) != 0, (byte & 0x02) != 0, static_cast<LookupWay>((byte >> 2) & 3),
            static_cast<LookupMode>(byte >> 4)};
  }
  constexpr uint8_t Byte() const {
    return static_cast<uint8_t>((restore ? 0x01 : 0) | (chained ? 0x02 : 0) |
                                static_cast<int>(way) << 2 | static_cast<int>(mode) << 4);
  }
};

}  // namespace kiv
