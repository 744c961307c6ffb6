// Takes the files that other nodes send, one at a time from each, and puts them in place. Whatever
// a sender says, nothing is written outside the base directory. For one thread.
#pragma once

#include <functional>
#include <map>

#include "net/transfer/transfer_message.h"
#include "net/transport/node_code.h"
#include "platform/file.h"

namespace kiv {

class FileReceiver {
 public:
  using Report =
      std::function<void(const std::string& name, const TransferProgress&, NodeCode sender)>;

  explicit FileReceiver(Report report) : report_(std::move(report)) {}

  void Take(std::string_view message, NodeCode sender);
  void CancelAll();

 private:
  struct Arriving {
    TransferItem item;
    std::string path;
    File file;
    uint32_t nextSequence = 0;
  };

  // Nothing while the transfer goes on.
  static std::optional<TransferState> Accept(Arriving& arriving, TransferChunk chunk,
                                             NodeCode sender);
  static bool Open(Arriving& arriving, std::string_view itemText, NodeCode sender);
  static TransferState Finish(Arriving& arriving, TransferState state);

  Report report_;
  std::map<NodeCode, Arriving> bySender_;
};

}  // namespace kiv
