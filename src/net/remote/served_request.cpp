/*
 * Builds the reply or event for a served request, sends it by the route that the request came by,
 * and then traces it.
 */
#include "net/remote/served_request.h"

#include "net/remote/remote_routes.h"
#include "net/remote/remote_trace.h"

namespace kiv {

void RF_Send_Response(const ServedRequest& request, RemoteCode code, const RemoteRecordBlock* block,
                      uint16_t result) {
  // The reply repeats the request's own address and open counter; without a block its data is
  // empty.
  const RemoteFileMessage message{.code = code,
                                  .address = request.address,
                                  .openCounter = request.openCounter,
                                  .result = result,
                                  .data = block != nullptr ? block->Bytes() : ""};
  if (request.loopback) {
    RF_Post_Local(message.Body());
  } else {
    // Goes to the branch and not to the user, who may sit behind a node that passes replies down.
    RF_Send_To(request.address.branch, message.Body());
  }

  Trace_Remote_Message("Envío de mensaje Archivos-Remotos", message);
  Trace_Remote({}, {{"~resultado:", message.result}, {"~long. datos:", std::ssize(message.data)}});
  // Without a block the traced line ends at the data length.
  if (block == nullptr) return;
  Trace_Remote({}, {{"~primer registro:", block->first},
                    {"~numero registros:", std::ssize(block->records)},
                    {"~maximo de registros:", block->total},
                    {"~Flags:", block->FlagWords()}});
}

}  // namespace kiv
