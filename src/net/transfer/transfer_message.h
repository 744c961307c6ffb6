// The messages in which a file travels from one node to another (docs/file-transfer.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr size_t kLongestTransferMessage = 2048;

enum class TransferState { Failed = -1, InProgress = 1, Finished = 2, Cancelled = 3 };

struct TransferProgress {
  TransferState state = TransferState::InProgress;
  uint32_t total = 0;
  uint32_t sent = 0;
  uint32_t secondsLeft = 0;
  uint32_t speed = 0;  // kbit/s
};

enum class ChunkKind : uint32_t { Item = 0, Data = 1, End = 2, Cancelled = 3 };

struct TransferChunk {
  uint32_t sequence = 0;
  ChunkKind kind{};
  std::string_view data;
};

struct TransferMessage {
  std::optional<TransferProgress> progress;
  std::optional<TransferChunk> chunk;  // absent in a message that is malformed
};

std::string Encode_Transfer_Message(const TransferMessage& message);
// The chunk's data points into the bytes.
TransferMessage Decode_Transfer_Message(std::string_view bytes);

// What the first chunk says of the file.
struct TransferItem {
  std::string name;
  std::string folder;  // at the receiver
  bool compress = false;
  std::string source;  // the sender's path
  bool isDirectory = false;
  bool decompress = false;
};

std::string Item_Text(const TransferItem& item);
TransferItem Parse_Item_Text(std::string_view text);

// Where both sides keep files on their way. It is made when missing.
std::string Transfer_Directory();

}  // namespace kiv
