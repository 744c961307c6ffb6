/*
 * Serves the files of this program to remote requesters, and to the program itself over loopback.
 * RF_Serve_Request checks the protocol mark and hands the message to the open, page or close step.
 * An open stores an entry under the requester's address; each page request finds that entry, or
 * starts one, opens the file under the entry's current name and passes it on to RF_Serve_Page.
 * RF_Notify_Record_Change walks the same entries to report changed or deleted records to those who
 * were sent them. The entries stay until a close, a group that is not found, or
 * RF_Free_Served_Requests removes them.
 */
#include "net/remote/remote_server.h"

#include <map>
#include <memory>

#include "db/file_table.h"
#include "db/keyed/layout.h"
#include "net/remote/page_server.h"
#include "net/remote/remote_trace.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr int kGroupSearchReach = 9;
constexpr int kGroupNumbers = 8192;

// The key is the address as the requester wrote it, with its own file and view numbers; the entry
// holds the local ones. Serving code keeps its own pointer, so an entry outlives its removal from
// the map during a request.
std::map<RemoteAddress, std::shared_ptr<ServedRequest>> servedRequests;

std::vector<std::string> Split_Names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::string_view name = list.substr(0, list.find(';'));
    if (!name.empty()) names.emplace_back(name);
    // The last name has no semicolon after it, so the step is held to what is left. Empty names
    // are skipped: "a;;b;" gives a and b.
    list.remove_prefix(std::min(name.size() + 1, list.size()));
  }
  return names;
}

// Two programs that were compiled apart number their groups nearly alike, so look around.
std::optional<ViewNumber> Find_Group(const RecordFile& file, ViewNumber asked,
                                     std::string_view name) {
  // Nearer numbers come first, and at the same distance the lower one: asked, then one below, one
  // above, two below and so on up to nine.
  for (int distance = 0; distance <= kGroupSearchReach; ++distance) {
    for (const int offset : {-distance, distance}) {
      // The numbers form a ring, so the search goes on past both ends: index 0 with offset -1
      // gives 8191. Adding the ring's size keeps the remainder from being negative.
      const int index = (asked - kGroupBase + offset + kGroupNumbers) % kGroupNumbers;
      const auto number = static_cast<ViewNumber>(kGroupBase + index);
      const FileGroup* group = Get_Group(file.Number(), number);
      if (group == nullptr || group->file != &file) continue;
      // A group without a name fits whatever name was asked for, so a nameless neighbour that is
      // reached first wins over a named one farther off.
      if (group->def.name.empty() || group->def.name == name) return number;
    }
  }
  return std::nullopt;
}

// File and view stand twice, first as the requester numbers them, then as this program does.
void Trace_Entry(const ServedRequest& entry) {
  Trace_Remote({}, {{"~->", Traced_Code(entry.address.user)},
                    {"", entry.address.sharedCode},
                    {"", entry.address.file},
                    {"", entry.file->Number()},
                    {"", entry.address.view},
                    {"", entry.view},
                    {"", entry.openCounter},
                    {"", entry.lastSent},
                    {"", entry.groupName}});
}

void RF_Serve_Close(const RemoteFileMessage& message) {
  // A close for an unknown address is only traced; the requester gets no error for it.
  if (servedRequests.erase(message.address) == 0)
    Trace_Remote_Message("Consulta remota, el usuario no está registrado!!", message);
  if (!Log_Wants(LogDetailFlags::Remote)) return;
  Trace_Remote("Requerimientos no cerrados, ", {{"~numero:", std::ssize(servedRequests)}});
  if (servedRequests.empty()) return;
  Trace_Remote(
      "Usuario, codigo compartido, codigo archivo, codigo registro, contador apertura, "
      "ult.reg enviado, grupo");
  for (const auto& [address, entry] : servedRequests) Trace_Entry(*entry);
}

// Null when the group that it asks for is not to be found.
std::shared_ptr<ServedRequest> Start_Entry(const RemoteFileMessage& message, RecordFile& file,
                                           bool loopback, const RemoteOpenData& open) {
  const RemoteAddress& address = message.address;
  // Only group numbers are searched for; a plain view number is taken as it came.
  const std::optional<ViewNumber> view =
      address.view >= kGroupBase ? Find_Group(file, address.view, open.groupName) : address.view;
  if (!view) {
    Log_Remote("Requerimiento de usuario:",
               {{"~Remote File ERROR (group not found), name:", open.groupName},
                {"~group code :", address.view},
                {"~shared file code: ", address.sharedCode},
                {"~request canceled", ""}});
    // An older entry under this address goes too, or later page requests would still be served
    // from the group of the earlier open.
    servedRequests.erase(address);
    return nullptr;
  }
  // An entry already there is replaced, so a repeated open begins again at the first name with
  // nothing sent.
  return servedRequests[address] =
             std::make_shared<ServedRequest>(ServedRequest{.address = address,
                                                           .openCounter = message.openCounter,
                                                           .loopback = loopback,
                                                           .file = &file,
                                                           .view = *view,
                                                           .groupValue = open.groupValue,
                                                           .groupName = open.groupName,
                                                           .names = Split_Names(open.names)});
}

RuntimeError Answer_File_Missing(ServedRequest& entry) {
  Log_Remote("Requerimiento de usuario:",
             {{"", Traced_Code(entry.address.user)},
              {"~Archivo no Existe", ""},
              {"~Nombre:", entry.names.empty() ? entry.file->Name() : entry.names.back()}});
  // The block takes its first ordinal from the entry, so it must be built before the entry is
  // reset below.
  const RemoteRecordBlock block{.total = entry.total.value_or(0),
                                .first = entry.lastSent + 1,
                                .recordLength = entry.file->Def().recordLength,
                                .flags = RemoteRecordBlock::kFileMissing};
  RF_Send_Response(entry, RemoteCode::PageReply, &block);
  // Back to the first name and no position, so that the next page request looks for the files
  // afresh.
  entry.lastSent = 0;
  entry.currentName = 0;
  entry.startsNextName = false;
  entry.nextPosition.reset();
  return FileNotFound;
}

// Under the current name or the first after it that exists.
RuntimeError Open_Source(ServedRequest& entry, ServedView& source) {
  // OpenFailed is also the answer when the names are used up and the loop does not run, which then
  // counts as a missing file.
  RuntimeError error = OpenFailed;
  if (entry.names.empty()) error = source.Open(entry.groupValue, {});
  for (; entry.currentName < entry.names.size(); ++entry.currentName) {
    error = source.Open(entry.groupValue, entry.names[entry.currentName]);
    // Only OpenFailed moves on to the next name; success or another error stops at this one. With
    // "a;b;c" where a cannot be opened and b can, the current name stays at 1 for later pages.
    if (error != OpenFailed) break;
    // The position belonged to the file under the name that is being left, and means nothing in
    // the next.
    entry.nextPosition.reset();
  }
  if (error == OpenFailed) return Answer_File_Missing(entry);
  if (Failed(error)) {
    Log_Remote("Requerimiento de usuario:",
               {{"~ERROR en requerimiento remoto (", Error_Number(error)},
                {"~), grupo:", entry.groupName},
                {"~codigo registro:", entry.view},
                {"~codigo compartido:", entry.address.sharedCode}});
  }
  return error;
}

RuntimeError Serve_Open(const RemoteFileMessage& message, RecordFile& file, bool loopback) {
  const std::optional<RemoteOpenData> open = RemoteOpenData::From(message.data);
  if (!open) {
    // Malformed data is traced and dropped, and the caller is told of no error.
    Trace_Malformed("open");
    return None;
  }
  const std::shared_ptr<ServedRequest> entry = Start_Entry(message, file, loopback, *open);
  if (!entry) return SharedFileUnavailable;
  ServedView source(file, entry->view);
  const RuntimeError error = Open_Source(*entry, source);
  // A published file gets no open reply. After a failure none is sent either, but for a missing
  // file Open_Source has by then sent a page reply that says so.
  if (!Failed(error) && !file.IsPublished())
    RF_Send_Response(*entry, RemoteCode::OpenReply, nullptr);
  return error;
}

void Trace_Page_Request(const ServedRequest& entry, const RemotePageData& page) {
  Trace_Remote("Requerimiento de usuario", {{"~sucursal:", Traced_Code(entry.address.branch)},
                                            {"~usuario:", Traced_Code(entry.address.user)},
                                            {"~codigo compartido:", entry.address.sharedCode},
                                            {"~codigo archivo en usuario:", entry.address.file},
                                            {"~codigo archivo :", entry.file->Number()},
                                            {"~codigo registro en usuario:", entry.address.view},
                                            {"~codigo registro :", entry.view},
                                            {"~grupo :", entry.groupName},
                                            {"~contador apertura :", entry.openCounter},
                                            {"~ult.reg enviado :", entry.lastSent},
                                            {"~seq de grupo:", page.groupValue}});
  Trace_Remote_Page(page);
}

RuntimeError Serve_Page(const RemoteFileMessage& message, RecordFile& file, bool loopback) {
  const std::optional<RemotePageData> page = RemotePageData::From(message.data);
  if (!page) {
    Trace_Malformed("page request");
    return None;
  }
  const auto known = servedRequests.find(message.address);
  // A page request from an unknown address starts its entry as an open would, with the group from
  // the page data. It carries no name list, so the file is opened without a name.
  const std::shared_ptr<ServedRequest> entry =
      known != servedRequests.end()
          ? known->second
          : Start_Entry(message, file, loopback,
                        {.groupValue = page->groupValue, .groupName = page->groupName});
  if (!entry) return SharedFileUnavailable;
  entry->groupName = page->groupName;
  Trace_Page_Request(*entry, *page);
  // A page that is turned down here ends quietly, before any file is opened.
  if (!RF_Prepare_Page(*entry, message.openCounter, *page)) return None;

  // A file that the program has open is served as it is, and so only once.
  const bool followsNames = !entry->file->IsOpen();
  ServedView source(*entry->file, entry->view);
  if (const RuntimeError error = Open_Source(*entry, source); Failed(error)) return error;
  // The last argument tells whether another name follows the current one: with three names it
  // holds at index 1 and no longer at index 2.
  RF_Serve_Page(*entry, source, message.selection, *page,
                followsNames && entry->currentName + 1 < entry->names.size());
  return None;
}

// Each view of a keyed file may have a buffer of its own.
std::string_view Changed_Record(RecordFile& file, ViewNumber served, uint32_t number) {
  // For a keyed file the buffer that holds the record with this number is looked for first; if
  // none does, the served view's buffer is used. The result points into that buffer, so the caller
  // copies it before anything can overwrite it.
  if (file.Kind() == StorageKind::Keyed) {
    for (const RecordView& view : file.Views()) {
      if (Unique_Number_Of(view.Bytes()) == number) return view.Bytes();
    }
  }
  const RecordView* view = Get_View(file.Number(), served);
  return view != nullptr ? view->Bytes() : "";
}

}  // namespace

RecordFile* RF_Find_Served_File(const RemoteAddress& address) {
  // Code 0 is that of every file that is not shared.
  if (address.sharedCode == 0) return nullptr;
  return Find_File_By_Code(address.sharedCode, FileSearch::All, address.file);
}

RuntimeError RF_Serve_Request(const RemoteFileMessage& message, RecordFile& file, bool loopback) {
  // A request carries the protocol mark in the field that replies use for their result; without
  // the mark nothing in the message is acted on.
  if (message.result != RemoteFileMessage::kProtocolMark) {
    Trace_Remote("RF Old Version Detected.", {{"branch=", Traced_Code(message.address.branch)},
                                              {"user=", Traced_Code(message.address.user)}});
    return GeneralFailure;
  }
  if (message.code == RemoteCode::Open) return Serve_Open(message, file, loopback);
  if (message.code == RemoteCode::Page) return Serve_Page(message, file, loopback);
  if (message.code == RemoteCode::Close) RF_Serve_Close(message);
  return None;
}

void RF_Notify_Record_Change(RecordChangeOp change, FileNumber file, uint32_t record) {
  const bool isDelete = change == RecordChangeOp::Deleting;
  for (const auto& [address, entry] : servedRequests) {
    // The numbers that a name list's records were sent under are not their own.
    if (entry->file->Number() != file || !entry->names.empty()) continue;
    // A requester hears only of records that it was sent.
    if (!entry->sentNumbers.contains(record)) continue;
    const RemoteRecordBlock block{
        .recordLength = entry->file->Def().recordLength,
        .records = {{record, std::string(Changed_Record(*entry->file, entry->view, record))}}};
    RF_Send_Response(*entry, isDelete ? RemoteCode::Deleted : RemoteCode::Rewritten, &block);
    // Once its deletion is reported the number is forgotten, so later changes under it are not
    // sent unless it is entered again. This alters the entry's own set, not the map that the loop
    // walks.
    if (isDelete) entry->sentNumbers.erase(record);
  }
}

// Requesters are not told; a later page request from one of them starts a new entry.
void RF_Free_Served_Requests() { servedRequests.clear(); }

}  // namespace kiv
