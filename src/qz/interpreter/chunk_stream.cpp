#include "qz/interpreter/chunk_stream.h"

#include "platform/file.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kFileTag = "KivCorvane";

void Write_Text_Chunk(ByteWriter& stream, std::string_view text) {
  Persist_Write_Chunk(stream, std::string(text) + '\0');
}

bool Read_Expected_Text(ByteReader& stream, std::string_view expected) {
  const std::optional<std::string_view> chunk = Persist_Read_Chunk(stream);
  return chunk && Until_Nul(*chunk) == expected;
}

}  // namespace

void Persist_Write_Chunk(ByteWriter& stream, std::string_view bytes) {
  stream.U16(static_cast<uint16_t>(bytes.size())).Bytes(bytes);
}

void Persist_Write_Int(ByteWriter& stream, int32_t value) { stream.U16(sizeof value).I32(value); }

std::optional<std::string_view> Persist_Read_Chunk(ByteReader& stream) {
  const std::string_view bytes = stream.Bytes(stream.U16());
  return stream.Ok() ? std::optional(bytes) : std::nullopt;
}

std::optional<std::string_view> Persist_Read_Long_Chunk(ByteReader& stream, size_t length) {
  if (stream.U16() != static_cast<uint16_t>(length)) stream.Fail();
  const std::string_view bytes = stream.Bytes(length);
  return stream.Ok() ? std::optional(bytes) : std::nullopt;
}

std::optional<int32_t> Persist_Read_Int(ByteReader& stream) {
  const std::optional<std::string_view> chunk = Persist_Read_Long_Chunk(stream, sizeof(int32_t));
  return chunk ? std::optional(Load<int32_t>(chunk->data())) : std::nullopt;
}

std::optional<ChunkFile> Persist_Open(std::string_view path) {
  WinError error = WinError::None;
  return Persist_Open(path, error);
}

std::optional<ChunkFile> Persist_Open(std::string_view path, WinError& error) {
  std::string bytes;
  error = Read_Whole_File(Native_Path(path), bytes);
  if (Failed(error)) return std::nullopt;
  ByteReader stream(bytes);
  const std::optional<int32_t> itemCount = Persist_Read_Int(stream);
  if (!itemCount || !Read_Expected_Text(stream, kFileTag)) return std::nullopt;
  return ChunkFile{*itemCount, std::string(stream.Rest())};
}

WinError Persist_Create(std::string_view path, const ChunkFile& file) {
  ByteWriter stream;
  Persist_Write_Int(stream, file.itemCount);
  Write_Text_Chunk(stream, kFileTag);
  stream.Bytes(file.chunks);
  return Replace_File(Native_Path(path), stream.View());
}

std::string Pack_Name_Value(std::string_view name, std::string_view value) {
  ByteWriter stream;
  Write_Text_Chunk(stream, name);
  Persist_Write_Chunk(stream, value);
  return stream.Take();
}

std::optional<std::string> Unpack_Name_Value(std::string_view chunks,
                                             std::string_view expectedName) {
  ByteReader stream(chunks);
  if (!Read_Expected_Text(stream, expectedName)) return std::nullopt;
  const std::optional<std::string_view> value = Persist_Read_Chunk(stream);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace kiv
