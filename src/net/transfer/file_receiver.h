// Takes the files that other nodes send, one at a time from each, and puts them in place. Whatever
// a sender says, nothing is written outside the base directory. A file whose sender is not heard
// from for kSilenceLimit, or whose link closes, fails, and what had come of it is removed; what
// more comes of it is dropped. For one thread.
#pragma once

#include <functional>
#include <map>

#include "net/transfer/transfer_message.h"
#include "net/transport/link_clocks.h"
#include "net/transport/node_code.h"
#include "platform/file.h"

namespace kiv {

class FileReceiver {
 public:
  using Report =
      std::function<void(const std::string& name, const TransferProgress&, NodeCode sender)>;

  // Longer than a link may stay stuck before it is ended.
  static constexpr std::chrono::seconds kSilenceLimit{40};

  explicit FileReceiver(Report report) : report_(std::move(report)) {}

  // `sender` is the node that sent it, `link` the link it came over.
  void Take(std::string_view message, NodeCode sender, NodeCode link = 0, LinkTime now = {});
  void Expire(LinkTime now);
  void LinkClosed(NodeCode link);
  void CancelAll();

 private:
  struct Arriving {
    TransferItem item;
    std::string path;
    File file;
    uint32_t nextSequence = 0;
    NodeCode link = 0;
    LinkTime heard;
    bool givenUp = false;  // its later chunks are dropped
  };

  // Nothing while the transfer goes on.
  static std::optional<TransferState> Accept(Arriving& arriving, TransferChunk chunk,
                                             NodeCode sender);
  static bool Open(Arriving& arriving, std::string_view itemText, NodeCode sender);
  static TransferState Finish(Arriving& arriving, TransferState state);
  void GiveUp(NodeCode sender, Arriving& arriving);

  Report report_;
  std::map<NodeCode, Arriving> bySender_;
};

}  // namespace kiv
