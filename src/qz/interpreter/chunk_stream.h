// Streams of chunks, each a 16-bit length and its bytes: persistent variables, their snapshots and
// saved window placements (docs/persistent-variables.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/win_error.h"

namespace kiv {

// The length word of a longer chunk holds its low 16 bits.
void Persist_Write_Chunk(ByteWriter& stream, std::string_view bytes);
void Persist_Write_Int(ByteWriter& stream, int32_t value);

// None when the chunk is not complete. `length` is that of a chunk that may pass 65535 bytes.
std::optional<std::string_view> Persist_Read_Chunk(ByteReader& stream);
std::optional<std::string_view> Persist_Read_Long_Chunk(ByteReader& stream, size_t length);
std::optional<int32_t> Persist_Read_Int(ByteReader& stream);

struct ChunkFile {
  int32_t itemCount = 0;
  std::string chunks;  // after the file's header
};

// Paths are program paths. None for a file that is missing or has no such header.
std::optional<ChunkFile> Persist_Open(std::string_view path);
// The same, with the reason why the file could not be read; none for one that has no such header.
std::optional<ChunkFile> Persist_Open(std::string_view path, WinError& error);

// Replaces the file as a whole; a failure leaves the old one.
WinError Persist_Create(std::string_view path, const ChunkFile& file);

// A name and a value as two chunks. Unpacking answers none for another name.
std::string Pack_Name_Value(std::string_view name, std::string_view value);
std::optional<std::string> Unpack_Name_Value(std::string_view chunks,
                                             std::string_view expectedName);

}  // namespace kiv
