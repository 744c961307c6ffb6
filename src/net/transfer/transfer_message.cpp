#include "net/transfer/transfer_message.h"

#include <fmt/format.h>

#include "platform/bytes.h"
#include "qz/base/directories.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr char kWithoutProgress = '0';
constexpr char kWithProgress = '1';
constexpr uint32_t kChunkHeaderSize = 16;

}  // namespace

std::string Encode_Transfer_Message(const TransferMessage& message) {
  ByteWriter bytes;
  bytes.Write(message.progress ? kWithProgress : kWithoutProgress);
  if (const auto& progress = message.progress) {
    bytes.U16(static_cast<uint16_t>(progress->state)).Zeros(2);
    bytes.U32(progress->total).U32(progress->sent).U32(progress->secondsLeft).U32(progress->speed);
  }
  if (const auto& chunk = message.chunk) {
    bytes.U32(kChunkHeaderSize).U32(static_cast<uint32_t>(chunk->data.size()));
    bytes.U32(chunk->sequence).U32(static_cast<uint32_t>(chunk->kind)).Bytes(chunk->data);
  }
  return bytes.Take();
}

TransferMessage Decode_Transfer_Message(std::string_view bytes) {
  ByteReader reader(bytes);
  TransferMessage message;
  if (reader.U8() != kWithoutProgress) {
    const auto state = static_cast<TransferState>(reader.U16());
    reader.Skip(2);
    const TransferProgress progress{state, reader.U32(), reader.U32(), reader.U32(), reader.U32()};
    if (reader.Ok()) message.progress = progress;
  }
  const uint32_t headerSize = reader.U32();
  const uint32_t dataSize = reader.U32();
  const TransferChunk chunk{reader.U32(), static_cast<ChunkKind>(reader.U32()), reader.Rest()};
  if (reader.Ok() && headerSize == kChunkHeaderSize && chunk.data.size() == dataSize)
    message.chunk = chunk;
  return message;
}

std::string Item_Text(const TransferItem& item) {
  return fmt::format(
      "name={};path={};compress={:d};path_file_remote={};is_directory={:d};decompress={:d}",
      item.name, item.folder, item.compress, item.source, item.isDirectory, item.decompress);
}

TransferItem Parse_Item_Text(std::string_view text) {
  TransferItem item;
  for (text = Until_Nul(text); !text.empty();) {
    const std::string_view part = Copy_Until_Char(text, ';');
    text.remove_prefix(std::min(part.size() + 1, text.size()));
    const std::string_view key = Copy_Until_Char(part, '=');
    const std::string value(part.substr(std::min(key.size() + 1, part.size())));
    const bool isSet = std::strtol(value.c_str(), nullptr, 10) != 0;
    if (key == "name") item.name = value;
    if (key == "path") item.folder = value;
    if (key == "compress") item.compress = isSet;
    if (key == "path_file_remote") item.source = value;
    if (key == "is_directory") item.isDirectory = isSet;
    if (key == "decompress") item.decompress = isSet;
  }
  return item;
}

std::string Transfer_Directory() {
  std::string directory = Start_Configuration().baseDirectory + R"(\datos\hoy\tmp)";
  Create_Directory_Path(directory, /*includingLastPart=*/true);
  return directory;
}

}  // namespace kiv
