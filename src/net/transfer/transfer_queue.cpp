#include "net/transfer/transfer_queue.h"

#include <future>

#include "db/memory/node_identity.h"
#include "net/transfer/file_receiver.h"
#include "net/transfer/file_sender.h"
#include "net/transfer/task_thread.h"
#include "net/transfer/transfer_events.h"
#include "net/transport/net_message_numbers.h"
#include "platform/bytes.h"
#include "qz/base/log_item.h"
#include "qz/base/path_names.h"

namespace kiv {
namespace {

// In kbit/s. Below the slowest no message would ever fit.
constexpr uint32_t kSlowestSpeed = 4;
constexpr uint32_t kFastestSpeed = 4000;
constexpr uint32_t kUsualSpeed = 64;

constexpr size_t kHeaderPadding = 70;
constexpr std::chrono::seconds kReceiverTick{1};
constexpr MtaCode kUnknownState{255};

// Nothing comes back from the receiver: a sender's end says only that the file went out whole.
constexpr std::string_view kSentWhole =
    "Finalizado Exitosamente (enviado entero, sin aviso de llegada)";

std::string_view State_Text(TransferState state) {
  switch (state) {
    case TransferState::InProgress: return "Procesando";
    case TransferState::Finished: return "Finalizado Exitosamente";
    case TransferState::Cancelled:
    case TransferState::Failed: return "Finalizado Incorrectamente";
  }
  return "Indefinido";
}

MtaCode Event_Of(TransferState state, MtaCode success, MtaCode failure) {
  switch (state) {
    case TransferState::InProgress: return MtaCode::Progress;
    case TransferState::Finished: return success;
    case TransferState::Cancelled:
    case TransferState::Failed: return failure;
  }
  return kUnknownState;
}

void Report(MtaCode event, std::string_view subject, MtaEventRecord record,
            const TransferProgress& progress, bool isSender = false) {
  const std::string_view state = isSender && progress.state == TransferState::Finished
                                     ? kSentWhole
                                     : State_Text(progress.state);
  Trace(LogDetailFlags::Remote,
        "{}, Estado: {}, Transmitido: {} de {}, Tiempo estimado: {}, Velocidad={}", subject, state,
        progress.sent, progress.total, progress.secondsLeft, progress.speed);
  record.total = progress.total;
  record.done = progress.sent;
  record.secondsLeft = progress.secondsLeft;
  record.speed = progress.speed;
  Mta_Post_Record(event, record);
}

void TQ_Receive_Progress(const std::string& name, const TransferProgress& progress,
                         NodeCode sender) {
  // The name is the sender's, and may be one that the receiver refuses for its controls.
  Report(
      Event_Of(progress.state, MtaCode::Downloaded, MtaCode::NotSent),
      fmt::format("Recepcion del archivo: {}, Enviado por: {}", Escape_Unprintable(name), sender),
      {.file = name, .fromNode = sender, .toNode = Local_Node_Code()}, progress);
}

void TQ_Send_Progress(const std::string& name, const TransferProgress& progress,
                      NodeCode destination) {
  Report(Event_Of(progress.state, MtaCode::Uploaded, MtaCode::BadAnswer),
         "Envio del archivo: " + name,
         {.file = name, .fromNode = Local_Node_Code(), .toNode = destination}, progress,
         /*isSender=*/true);
}

bool TQ_Send_Packet(std::string_view message, NodeCode destination, uint16_t nodeWord) {
  ByteWriter body;
  body.Bytes(Message_Tag<message_numbers::kTransfer>())
      .U32(Local_Node_Code())
      .U8(0)
      .U8('S')
      .U16(0)
      .U16(nodeWord)
      .Zeros(kHeaderPadding)
      .Bytes(message);
  return NET_Is_Running() &&
         NodeQueue::Get().Broadcast(NetPacket::InitRouted({&destination, 1}, body.View(), 0)) > 0;
}

struct ReceivingSide {
  void Tick(std::stop_token stop) {
    while (Sleep_For(kReceiverTick, stop)) thread.Post([this] { receiver.Expire(Link_Now()); });
  }

  FileReceiver receiver{TQ_Receive_Progress};
  TaskThread thread{};
  // Stops first, since it posts to the thread.
  std::jthread clock{[this](std::stop_token stop) { Tick(stop); }};
};

struct {
  std::optional<TaskThread> sending;
  std::stop_source cancelLast;
  std::optional<ReceivingSide> receiving;
} queue;

}  // namespace

void TQ_Queue_Send(const UploadRequest& request) {
  const TransferItem item{
      .name = request.name.empty()
                  ? std::string(File_Name_Part(Trim_Right(request.file, kPathSeparators)))
                  : request.name,
      .folder = request.target,
      .compress = request.compress != 0,
      .source = request.file,
      .decompress = request.decompress != 0};
  const uint32_t speed = request.speed >= kSlowestSpeed && request.speed <= kFastestSpeed
                             ? request.speed
                             : kUsualSpeed;
  const NodeCode destination = Node_Code_From_Text(*request.node);
  const SenderHooks hooks{
      .send =
          [destination, nodeWord = Get_Node_Word_High()](std::string_view message) {
            return TQ_Send_Packet(message, destination, nodeWord);
          },
      .report =
          [destination, name = item.name](const TransferProgress& progress) {
            TQ_Send_Progress(name, progress, destination);
          }};

  std::exchange(queue.cancelLast, {}).request_stop();
  if (!queue.sending) queue.sending.emplace();
  queue.sending->Post(
      [=, cancel = queue.cancelLast.get_token()] { Send_Item(item, speed, hooks, cancel); });
}

void TQ_Receive_Packet(std::string_view message, NodeCode sender, NodeCode link) {
  if (!queue.receiving) queue.receiving.emplace();
  queue.receiving->thread.Post([bytes = std::string(message), sender, link] {
    queue.receiving->receiver.Take(bytes, sender, link, Link_Now());
  });
}

void TQ_Link_Closed(NodeCode link) {
  if (queue.receiving) {
    queue.receiving->thread.Post([link] { queue.receiving->receiver.LinkClosed(link); });
  }
}

void TransferQueue_Stop() {
  queue.cancelLast.request_stop();
  queue.sending.reset();
  if (!queue.receiving) return;
  // What has come already is still written and placed.
  std::promise<void> drained;
  queue.receiving->thread.Post([&] { drained.set_value(); });
  drained.get_future().wait();
  queue.receiving->clock = {};
  queue.receiving->thread.Stop();
  queue.receiving->receiver.CancelAll();
  queue.receiving.reset();
}

}  // namespace kiv
