// KeyedStorage: adding, rewriting and deleting records.
#include "db/keyed/keyed_storage.h"
#include "db/keyed/layout.h"
#include "db/record_file.h"
#include "db/record_hooks.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr auto kWriteRetry = KeyedSet::Retry::WhileBusyOrGone;

// A fixed-length record this long can be added, but not rewritten.
constexpr int kRewriteLimit = 10000;

constexpr LocalText kTooLongToRewrite{
    "Error al Re-Escribir un registro porque se ha excedido el maximo tamano permitido  ({}). "
    "Archivo  ({}), Tamaño registro  ({})",
    "Error in Re-Writing a record because the maximum allowed size has been exceeded  ({}). "
    "File  ({}), Record size  ({})",
    "Erro ao reescrever um registro porque o tamanho máximo permitido foi excedido  ({}). "
    "Arquivar  ({}), Tamanho do registro  ({})"};

// Puts the view's own number into bytes 6 and 7 of the buffer just before a write, so a record
// cannot be stored under a number that the buffer held from earlier use.
void Stamp_View_Number(RecordView& view) {
  Store(view.record.data() + kViewNumberOffset, view.Number());
}

}  // namespace

// Stamps the buffer, adds the record in packed or raw form, then loads the view again before
// anyone is told, so hooks and listeners run after the buffer has been refreshed. Unlike Rewrite
// and Delete it takes no write flags and does not call TellRemoteReaders.
RuntimeError KeyedStorage::Append(RecordView& view) {
  Stamp_View_Number(view);
  isam::Code code{};
  if (HasVariableRecords()) {
    const std::string packed = Pack_View_Record(File().Def(), view);
    // The unique number reaches this callback as an argument from the engine's Add, so the view
    // words are filled in there. Rewrite knows the number beforehand and sets them before its
    // call.
    const auto setViewWords = [&](std::string& stored, uint32_t uniqueNumber) {
      Set_View_Words(stored, File().Def(), view.def, uniqueNumber);
    };
    const KeyedSet::Labels labels{"ADDVREC", "NADDVREC-LockISAM(ENABLE)", true};
    code = set_.CallAndRepair(labels, kWriteRetry, [&](isam::FileSet& engine) {
      return engine.Add(packed, setViewWords);
    });
  } else {
    code = set_.CallAndRepair(KeyedSet::Labels{"ADDREC", "NADDREC-LockISAM(ENABLE)"}, kWriteRetry,
                              [&](isam::FileSet& engine) { return engine.Add(view.Bytes()); });
  }
  if (Failed(code)) {
    set_.LogEngineError(code);
    return WriteRecordFailed;
  }
  Load(view);
  Announce(RecordChangeOp::Added, Engine().Serial());
  Notify_Record_Change({File().Number(), view.Number(), RecordChangeOp::Added});
  return None;
}

RuntimeError KeyedStorage::Rewrite(RecordView& view, WriteFlags flags) {
  // The limit itself is refused: a length of 9999 goes on, 10000 returns here before the engine is
  // touched. Variable-length files skip this test.
  if (!HasVariableRecords() && File().Def().recordLength >= kRewriteLimit) {
    Log_Error(Localized_Format(kTooLongToRewrite, kRewriteLimit, File().Name(),
                               File().Def().recordLength),
              1);
    return WriteRecordFailed;
  }
  if (!ResumeView(view)) return WriteRecordFailed;
  Stamp_View_Number(view);
  // Taken once, after ResumeView has succeeded. The view words, the buffer and both announcements
  // below then use the same number.
  const uint32_t uniqueNumber = Engine().Serial();
  isam::Code code{};
  if (HasVariableRecords()) {
    std::string packed = Pack_View_Record(File().Def(), view);
    // Changes only the packed copy; the words in the caller's buffer stay as they were.
    Set_View_Words(packed, File().Def(), view.def, uniqueNumber);
    code = set_.Call(KeyedSet::Labels{"RWTVREC", "NRWTVREC-LockISAM(ENABLE)"}, kWriteRetry,
                     [&](isam::FileSet& engine) { return engine.Rewrite(packed); });
  } else {
    // First the record as it is stored now: it must still be there, and the rewrite keeps its tail.
    code = set_.Call(KeyedSet::Labels{"NRWTREC-RRDREC", "NRWTREC-LockISAM(ENABLE)"}, kWriteRetry,
                     std::mem_fn(&isam::FileSet::Reread));
    // A failed reread leaves its code in place, so the shared test below reports it and nothing is
    // written.
    if (!Failed(code)) {
      code = set_.Call("RWTREC", kWriteRetry,
                       [&](isam::FileSet& engine) { return engine.Rewrite(view.Bytes()); });
    }
  }
  if (Failed(code)) return WriteRecordFailed;

  // Reached only after a successful write; on failure the number in the buffer is left alone.
  Store(view.record.data() + kUniqueNumberOffset, uniqueNumber);
  Announce(RecordChangeOp::Rewritten, uniqueNumber);
  // Before the listeners, which may move the view that remote readers are served from.
  TellRemoteReaders(RecordChangeOp::Rewritten, uniqueNumber, flags);
  Notify_Record_Change({File().Number(), view.Number(), RecordChangeOp::Rewritten});
  return None;
}

// Listeners hear of the deletion before it happens, while hooks and remote readers hear of it only
// once it has succeeded. In between, the engine is put back on the record, because listeners can
// run arbitrary reads.
RuntimeError KeyedStorage::Delete(RecordView& view, WriteFlags flags) {
  if (!ResumeView(view)) return DeleteRecordFailed;
  const isam::FileSet::Place doomed = Engine().Here();
  Notify_Record_Change({File().Number(), view.Number(), RecordChangeOp::Deleting});
  // A listener may even have closed the file. The engine must not be used after that, so this test
  // comes before ReturnTo.
  if (!File().IsOpen()) return FileNotOpen;

  // The listeners may have read other records, or changed this one.
  Engine().ReturnTo({doomed.serial, doomed.record, doomed.deleted});
  const bool isVariable = HasVariableRecords();
  const KeyedSet::Labels reread{
      isVariable ? "NDELVREC-RRDREC" : "NDELREC-RRDREC",
      isVariable ? " NDELVREC-LockISAM(ENABLE)" : " NDELREC-LockISAM(ENABLE)"};
  // Rereads the record first and deletes it only if that worked; otherwise the reread's code is
  // the result.
  const auto remove = [&] {
    const isam::Code code = set_.Call(reread, kWriteRetry, std::mem_fn(&isam::FileSet::Reread));
    return Failed(code) ? code
                        : set_.CallAndRepair(isVariable ? "DELVREC" : "DELREC", kWriteRetry,
                                             std::mem_fn(&isam::FileSet::Delete));
  };
  if (Failed(remove())) {
    // Listeners were already told that the record was going, so a failed delete is taken back with
    // an Added notice.
    Notify_Record_Change({File().Number(), view.Number(), RecordChangeOp::Added});
    return DeleteRecordFailed;
  }
  // Uses the serial saved before the notice, since the record is no longer there to be asked.
  Announce(RecordChangeOp::Deleting, doomed.serial);
  TellRemoteReaders(RecordChangeOp::Deleting, doomed.serial, flags);
  return None;
}

// The hook is optional, and the file must also ask for record events; otherwise this does nothing.
void KeyedStorage::Announce(RecordChangeOp change, uint32_t uniqueNumber) {
  const auto& broadcast = Record_Hooks().broadcastRecordEvent;
  if (broadcast && File().SendsRecordEvents()) broadcast(change, File().Number(), uniqueNumber);
}

// Does nothing without a hook or when the caller set kWriteLocally.
void KeyedStorage::TellRemoteReaders(RecordChangeOp change, uint32_t uniqueNumber,
                                     WriteFlags flags) {
  const auto& notify = Record_Hooks().notifyRemoteReaders;
  if (notify && (flags & kWriteLocally) == 0) notify(change, File().Number(), uniqueNumber);
}

}  // namespace kiv
