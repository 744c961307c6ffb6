#include "net/remote/remote_replies.h"

#include <algorithm>

#include "db/file_table.h"
#include "db/memory/memory_storage.h"
#include "db/triggers.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_trace.h"
#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/errors.h"

namespace kiv {
namespace {

using Block = RemoteRecordBlock;

// The start of a keyed record, for which the memory file that stands for it has no fields.
constexpr size_t kDroppedKeyedBytes = 12;

constexpr LocalText kNoCursorForPartialReply{
    "ERROR: Requerimiento parcial de datos parcial en archivos no encontrado",
    "ERROR: Partial data requirement on files not found"};

// Of the last cursor's request that came to its end or found no file.
uint32_t lastFinishedCounter = 0;

// One message on its way into a memory file. Triggers, listeners and the cursor's procedures run
// meanwhile, and may move in the file, close it or query it anew.
class Delivery {
 public:
  Delivery(std::shared_ptr<RemoteRequest> request, std::shared_ptr<FileMem> table)
      : request_(std::move(request)),
        table_(std::move(table)),
        cursor_(request_->cursorDriven ? RemoteCursor::Find(request_->Local()) : nullptr),
        openCounter_(request_->openCounter),
        saved_(table_->CopyCurrent()) {}
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  ~Delivery() {
    if (saved_ && FileIsStillOpen()) table_->RestoreCurrent(saved_, rewrittenNumber_);
  }

  // Renewed first: the failure procedure may ask again, and that query keeps the newer counter.
  void Refusal() {
    RF_Renew_Open_Counter(*request_);
    Fire(RemoteEvent::Failed);
  }

  void OpenReply(uint16_t result) {
    Trace_Remote("Apertura Arch-remoto recibido",
                 {{"", Name()}, {"~grupo:", request_->view}, {"~Resultado", result}});
    if (result == 0) RF_Page_Window(*request_);
  }

  void PageReply(const RemoteFileMessage& message, const Block& block) {
    Trace_Remote("Respuesta Arch-remoto recibida",
                 {{"~Nombre:", Name()},
                  {"~Grupo:", request_->view},
                  {"~Contador apertura:", message.openCounter},
                  {"~Requerimiento:", request_->cursorDriven ? "de QZN" : "de Ventana"},
                  {"~Numero de registros:", std::ssize(block.records)},
                  {"~Flags:", block.FlagWords()}});
    request_->announcedCount = block.total;
    if (request_->cursorDriven) request_->lastRequested = block.first + block.records.size() - 1;
    // A record block reads each new record, which is not the user nearing the end.
    const bool paging = RF_Set_Paging(false);
    for (const Block::Record& record : block.records) Add(record);
    RF_Set_Paging(paging);
    if (message.result != 0) return Unreadable(static_cast<RuntimeError>(message.result));
    if (request_->cursorDriven && IsStillWanted()) AdvanceCursor(message, block);
  }

  // The peer could not read its file to the end: what came so far is no whole file, and the
  // program hears of it as of a read of its own.
  void Unreadable(RuntimeError error) const {
    Trace_Remote("Arch-remoto ilegible", {{"~Nombre:", Name()}, {"~error:", Error_Number(error)}});
    Fire(RemoteEvent::Failed);
    Set_Current_File_Number(request_->file.Number());
    Raise_Runtime_Error(error);
  }

  void Rewritten(const Block::Record& record) {
    TraceEvent("Evento req-registro modificado", record);
    if (!table_->RewriteByNumber(record.number, LocalBytes(record))) return;
    rewrittenNumber_ = record.number;
    Fire(RemoteEvent::Modified);
    if (Load(record.number)) table_->Notify(RecordChangeOp::Rewritten);
  }

  void Deleted(const Block::Record& record) {
    if (!request_->cursorDriven) return;
    TraceEvent("Evento req-registro borrado", record);
    if (Load(record.number)) Fire(RemoteEvent::Deleted);
    if (Load(record.number)) table_->Notify(RecordChangeOp::Deleting);
    if (table_->SeekRecordNumber(record.number)) table_->DeleteCurrent();
  }

 private:
  const std::string& Name() const { return request_->file.Name(); }
  bool FileIsStillOpen() const { return Memory_Table_Of(request_->file) == table_; }
  bool IsStillWanted() const { return FileIsStillOpen() && request_->openCounter == openCounter_; }

  bool Load(uint32_t number) const {
    return table_->SeekRecordNumber(number) && !Failed(table_->LoadCurrent());
  }

  void Fire(RemoteEvent event) const {
    if (cursor_) cursor_->Event(event);
  }

  void TraceEvent(std::string_view title, const Block::Record& record) const {
    Trace_Remote(title,
                 {{"", Name()}, {"~Grupo:", request_->view}, {"~Registro codigo:", record.number}});
  }

  std::string_view LocalBytes(const Block::Record& record) const {
    const RecordFile* alias = Get_File(request_->alias.file);
    const bool isKeyed = alias != nullptr && alias->Kind() == StorageKind::Keyed;
    const std::string_view bytes = record.bytes;
    return isKeyed ? bytes.substr(std::min(kDroppedKeyedBytes, bytes.size())) : bytes;
  }

  void Add(const Block::Record& record) const {
    if (!IsStillWanted()) return;
    // The fields past the received bytes start empty, not as the record before left them.
    request_->file.View(1)->Assign(LocalBytes(record));
    Run_File_Trigger(request_->file.Number(), 1, TriggerTime::Before, TriggerOperation::Write);
    Fire(RemoteEvent::Adding);
    if (!IsStillWanted() || Failed(table_->Add())) return;
    table_->RenumberCurrent(record.number);
    table_->Notify(RecordChangeOp::Added);
    if (Load(record.number)) Fire(RemoteEvent::Added);
  }

  void AdvanceCursor(const RemoteFileMessage& message, const Block& block) const {
    if (block.Has(Block::kEndOfFile | Block::kFileMissing)) {
      if (block.Has(Block::kFileMissing)) ReportMissingFile();
      lastFinishedCounter = message.openCounter;
      Fire(RemoteEvent::End);
    } else if (block.Has(Block::kPartial) && !block.Has(Block::kEndOfRequest)) {
      if (Failed(RemoteCursor::Restart(request_->Local()))) ReportNoCursor(message, block);
    } else if (cursor_) {
      cursor_->PageArrived(block);
    }
  }

  void ReportMissingFile() const {
    Log_Remote(Log_Wants(LogDetailFlags::Remote) ? "" : "Respuesta Arch-remoto recibida",
               {{"~Archivo NO EXISTE !!!", Name()},
                {"~Grupo:", request_->view},
                {"~NombreRemoto:", request_->names}});
  }

  void ReportNoCursor(const RemoteFileMessage& message, const Block& block) const {
    Log_Remote(To_Utf8(Localized(kNoCursorForPartialReply)),
               {{"~Nombre:", Name()},
                {"~Grupo:", request_->view},
                {"~sucursal:", Traced_Code(message.address.branch)},
                {"~Numero de registros:", std::ssize(block.records)},
                {"~Flags:", block.FlagWords()}});
  }

  const std::shared_ptr<RemoteRequest> request_;
  const std::shared_ptr<FileMem> table_;
  const std::shared_ptr<RemoteCursor> cursor_;
  const uint32_t openCounter_;
  const std::optional<SavedCurrent> saved_;
  uint32_t rewrittenNumber_ = 0;
};

bool Carries_Records(RemoteCode code) {
  return code == RemoteCode::PageReply || code == RemoteCode::Rewritten ||
         code == RemoteCode::Deleted;
}

// A refusal renews the counter, and must not hide the news that its file is missing. A counter
// that this program has not given yet answers nothing that it asked.
bool Is_Stale(const RemoteFileMessage& message, const Block& block, const RemoteRequest& request) {
  if (message.openCounter == request.openCounter) return false;
  if (message.openCounter > request.openCounter) return true;
  return block.flags != Block::kFileMissing || message.openCounter <= lastFinishedCounter;
}

void Log_Foreign_Reply(const RemoteFileMessage& message, NodeCode sender) {
  Log_Remote(
      "Remote-file reply not taken: it did not come over the link that its request went out on",
      {{"~sender:", Traced_Code(sender)},
       {"~codigo mensaje:", static_cast<int>(message.code)},
       {"~codigo archivo :", message.address.file},
       {"~codigo registro:", message.address.view}});
}

}  // namespace

void RF_Client_Receive(const RemoteFileMessage& message, NodeCode sender, bool isFailureNotice) {
  const std::optional<Block> block =
      !isFailureNotice && Carries_Records(message.code) ? Block::From(message.data) : Block{};
  if (!block) return Trace_Malformed("reply");
  const std::shared_ptr<RemoteRequest> request = RF_Find_Addressee(message);
  if (!request) return;
  if (request->link != sender) return Log_Foreign_Reply(message, sender);
  if (Is_Stale(message, *block, *request)) return;
  const std::shared_ptr<FileMem> table = Memory_Table_Of(request->file);
  if (!table) return;

  Delivery delivery(request, table);
  if (isFailureNotice) return delivery.Refusal();
  if (message.code == RemoteCode::OpenReply) return delivery.OpenReply(message.result);
  if (message.code == RemoteCode::PageReply) return delivery.PageReply(message, *block);
  if (block->records.empty()) return;
  if (message.code == RemoteCode::Rewritten) delivery.Rewritten(block->records.front());
  if (message.code == RemoteCode::Deleted) delivery.Deleted(block->records.front());
}

}  // namespace kiv
