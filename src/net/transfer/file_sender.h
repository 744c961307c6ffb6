// Sends one file or folder to another node, at a limited rate.
#pragma once

#include <functional>
#include <stop_token>

#include "net/transfer/transfer_message.h"

namespace kiv {

struct SenderHooks {
  // False when the message cannot leave, which cancels the transfer.
  std::function<bool(std::string_view message)> send;
  // Last with the final state.
  std::function<void(const TransferProgress&)> report;
};

// Blocks until it has ended. What is sent is an archive made of the source or, without `compress`,
// the file of the item's name in the transfer directory; either is deleted afterwards.
void Send_Item(TransferItem item, uint32_t kilobitsPerSecond, const SenderHooks& hooks,
               std::stop_token cancel);

}  // namespace kiv
