#include "net/transfer/file_receiver.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/archives/zip.h"
#include "platform/code_page.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/path_names.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// Control bytes would reach the terminals and the lists that show the name. Names are
// Windows-1252, whose five unassigned bytes stand for the C1 controls of the same numbers.
bool Is_Shown_Byte(char byte) {
  constexpr std::string_view kUnassigned = "\x81\x8D\x8F\x90\x9D";
  const auto value = static_cast<unsigned char>(byte);
  return value >= ' ' && value != 0x7F && kUnassigned.find(byte) == kUnassigned.npos;
}

bool Is_Plain_Name(std::string_view name) {
  const std::string_view trimmed = Trim(name);
  return !trimmed.empty() && trimmed != "." && trimmed != ".." &&
         name.find_first_of("\\/:*?") == name.npos && std::ranges::all_of(name, Is_Shown_Byte);
}

// The sender's path as its archive names it: without drive, root or dots.
std::vector<std::string> Member_Parts(std::string_view source) {
  if (source.size() >= 2 && source[1] == ':') source.remove_prefix(2);
  std::vector<std::string> parts;
  for (const fs::path& part :
       fs::path(Replace_Char_All(source, '\\', '/')).lexically_normal().relative_path()) {
    if (!part.empty() && part != "." && part != "..") parts.push_back(part.native());
  }
  return parts;
}

// A folder "a\b\c" arrives as "b_c".
std::string Placed_Name(const TransferItem& item) {
  if (!item.compress) return item.name;
  const std::vector<std::string> parts = Member_Parts(item.source);
  const std::string name =
      item.isDirectory ? parts[parts.size() - 2] + '_' + parts.back() : item.name;
  return item.decompress ? name : name + ".zip";
}

std::string Destination_Folder(const TransferItem& item) {
  return item.folder.empty() ? "." : item.folder;
}

bool Lies_Under_Base(const std::string& path) {
  std::error_code error;
  const auto resolved = [&](const std::string& name) {
    return fs::weakly_canonical(fs::absolute(Native_Path(name), error), error);
  };
  const fs::path relative =
      resolved(path).lexically_relative(resolved(Start_Configuration().baseDirectory + '\\'));
  return !error && !relative.empty() && *relative.begin() != "..";
}

bool Is_Acceptable(const TransferItem& item) {
  if (item.compress && item.isDirectory) {
    const std::vector<std::string> parts = Member_Parts(item.source);
    if (parts.size() < 2 || !std::ranges::all_of(parts, Is_Plain_Name)) return false;
  }
  return Is_Plain_Name(item.name) && !Has_Wildcards(item.folder) &&
         Lies_Under_Base(Destination_Folder(item));
}

bool Unzip(const std::string& archive, const std::string& folder) {
  const std::string arguments[] = {"-qo", archive};
  return Unzip_Main_Entry(arguments, {.directory = fs::absolute(Native_Path(folder))}) ==
         ZipResult::Done;
}

bool Move(const std::string& source, const std::string& target) {
  return !Failed(File_Operation(FileOperation::Move, source, target, /*clear=*/true));
}

// The folder that it replaces goes only when the new one has been unpacked. It is unpacked in a
// folder made anew for this user alone: the transfer directory is shared, and what another user
// left at that name and this one cannot remove, such as a link to a folder of this user's, is never
// unpacked into.
bool Place_Folder(const TransferItem& item, const std::string& archive, const std::string& target) {
  const std::string staging = archive + ".d";
  const std::string unpacked =
      fmt::format(R"({}\{})", staging, fmt::join(Member_Parts(item.source), "\\"));
  Delete_Files(staging, /*clear=*/true, /*recursive=*/true);
  const fs::path folder = Native_Path(staging);
  if (mkdir(folder.c_str(), S_IRWXU) != 0) {
    Log_Force_Line(
        fmt::format("{} cannot be made anew to unpack the folder {} in (system error {}), "
                    "so it is not placed",
                    folder.string(), item.name, Number_Of(Win_Error(errno, folder))));
    return false;
  }
  const bool placed = Unzip(archive, staging) && Is_Directory(unpacked) &&
                      Delete_Files(target, /*clear=*/true, /*recursive=*/true) == 0 &&
                      Move(unpacked, target);
  Delete_Files(staging, /*clear=*/true, /*recursive=*/true);
  return placed;
}

// What was placed at `path`, a file or a folder and all that it holds, reaches the disk; the name
// of `path` itself is the caller's.
WinError Sync_Placed(const fs::path& path) {
  std::error_code unknown;
  if (!fs::is_directory(fs::symlink_status(path, unknown))) {
    File placed;
    if (const WinError error = placed.Open(path, O_RDONLY | O_NOFOLLOW); Failed(error))
      return error;
    return placed.Sync();
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(path, unknown)) {
    if (entry.is_symlink(unknown)) continue;
    if (const WinError error = Sync_Placed(entry.path()); Failed(error)) return error;
  }
  if (unknown) return WinError::GeneralFailure;
  return Sync_Folder_Of(path / ".");
}

bool Place(const TransferItem& item, const std::string& received) {
  const std::string folder = Destination_Folder(item);
  const std::string target = Add_Backslash(folder) + Placed_Name(item);
  Create_Directory_Path(folder, /*includingLastPart=*/true);
  if (!Lies_Under_Base(target)) return false;
  const bool placed = !item.compress || !item.decompress ? Move(received, target)
                      : item.isDirectory                 ? Place_Folder(item, received, target)
                                                         : Unzip(received, folder);
  if (!placed) return false;
  // An archive of one file may unpack under another name; its folder is synced then.
  const fs::path path = Native_Path(target);
  std::error_code unknown;
  WinError synced =
      fs::exists(fs::symlink_status(path, unknown)) ? Sync_Placed(path) : WinError::None;
  if (!Failed(synced)) synced = Sync_Folder_Of(path);
  if (!Failed(synced)) return true;
  Log_Force_Line(
      fmt::format("{} was received whole and placed, but it could not be synced (system "
                  "error {}): a power cut could take it back, so it is told failed",
                  path.string(), Number_Of(synced)));
  return false;
}

}  // namespace

void FileReceiver::Take(std::string_view bytes, NodeCode sender, NodeCode link, LinkTime now) {
  const TransferMessage message = Decode_Transfer_Message(bytes.substr(0, kLongestTransferMessage));
  Arriving& arriving = bySender_[sender];
  arriving.link = link;
  arriving.heard = now;
  if (arriving.givenUp) {
    if (!message.chunk || message.chunk->kind != ChunkKind::Item) {
      const bool ends = message.chunk && (message.chunk->kind == ChunkKind::End ||
                                          message.chunk->kind == ChunkKind::Cancelled);
      if (ends) bySender_.erase(sender);
      return;
    }
    arriving.givenUp = false;
  }
  if (message.progress) report_(arriving.item.name, *message.progress, sender);
  std::optional<TransferState> end;
  if (message.chunk && (arriving.file.IsOpen() || message.chunk->kind == ChunkKind::Item)) {
    end = Accept(arriving, *message.chunk, sender);
  } else if (message.chunk) {
    // A piece of a file that was never begun here, or that a restart has forgotten.
    end = TransferState::Failed;
  }
  if (end) report_(arriving.item.name, {*end}, sender);
  if (arriving.file.IsOpen()) return;
  // A file fails once: what more comes of it is dropped until its end or the sender's next file.
  const bool endsFile = message.chunk && (message.chunk->kind == ChunkKind::End ||
                                          message.chunk->kind == ChunkKind::Cancelled);
  if (end && !endsFile) {
    arriving.givenUp = true;
  } else {
    bySender_.erase(sender);
  }
}

void FileReceiver::GiveUp(NodeCode sender, Arriving& arriving) {
  report_(arriving.item.name, {Finish(arriving, TransferState::Failed)}, sender);
  arriving.givenUp = true;
}

void FileReceiver::Expire(LinkTime now) {
  for (auto& [sender, arriving] : bySender_) {
    if (arriving.file.IsOpen() && now - arriving.heard > kSilenceLimit) GiveUp(sender, arriving);
  }
}

void FileReceiver::LinkClosed(NodeCode link) {
  for (auto& [sender, arriving] : bySender_) {
    if (arriving.file.IsOpen() && arriving.link == link) GiveUp(sender, arriving);
  }
}

void FileReceiver::CancelAll() {
  for (auto& [sender, arriving] : bySender_)
    report_(arriving.item.name, {Finish(arriving, TransferState::Cancelled)}, sender);
  bySender_.clear();
}

std::optional<TransferState> FileReceiver::Accept(Arriving& arriving, TransferChunk chunk,
                                                  NodeCode sender) {
  if (chunk.sequence != 0 && chunk.sequence != arriving.nextSequence)
    chunk.kind = ChunkKind::Cancelled;
  arriving.nextSequence = chunk.sequence + 1;
  switch (chunk.kind) {
    case ChunkKind::Item:
      Finish(arriving, TransferState::Cancelled);
      return Open(arriving, chunk.data, sender) ? std::nullopt
                                                : std::optional(TransferState::Failed);
    case ChunkKind::Data:
      if (!arriving.file.IsOpen() || !Failed(arriving.file.Write(chunk.data))) return std::nullopt;
      return Finish(arriving, TransferState::Failed);
    case ChunkKind::End: return Finish(arriving, TransferState::Finished);
    case ChunkKind::Cancelled: return Finish(arriving, TransferState::Cancelled);
  }
  return std::nullopt;
}

bool FileReceiver::Open(Arriving& arriving, std::string_view itemText, NodeCode sender) {
  arriving.item = Parse_Item_Text(itemText);
  if (!Is_Acceptable(arriving.item)) return false;
  arriving.path = fmt::format(R"({}\{}{}{})", Transfer_Directory(), arriving.item.name,
                              static_cast<int32_t>(sender), arriving.item.compress ? ".zip" : "");
  // Other users of the data folder may write the transfer directory: what one of them left at the
  // name, a link that would have a file of this user's written or a pipe, is not received through.
  const fs::path path = Native_Path(arriving.path);
  const WinError error = Open_Side_File(arriving.file, path, O_WRONLY | O_CREAT | O_TRUNC);
  if (error == WinError::CantAccessFile) {
    Log_Force_Line(
        fmt::format("{} is not a file of its own (a link, a pipe or the like) (system "
                    "error {}), so the file {} from node {} is not received",
                    path.string(), Number_Of(error), arriving.item.name, Node_Code_Shown(sender)));
  }
  return !Failed(error);
}

// What arrived whole but cannot be placed stays in the transfer directory.
TransferState FileReceiver::Finish(Arriving& arriving, TransferState state) {
  if (!arriving.file.IsOpen()) return TransferState::Failed;
  // Placed only once it is on the disk: a rename may reach the disk before the bytes it names.
  const WinError synced = state == TransferState::Finished ? arriving.file.Sync() : WinError::None;
  arriving.file.Close();
  if (Failed(synced)) {
    Log_Force_Line(
        fmt::format("{} was received whole, but it could not be synced (system error "
                    "{}), so it is not placed and is told failed",
                    Native_Path(arriving.path).string(), Number_Of(synced)));
    return TransferState::Failed;
  }
  if (state == TransferState::Finished && !Place(arriving.item, arriving.path))
    return TransferState::Failed;
  File_Operation(FileOperation::Delete, arriving.path);
  return state;
}

}  // namespace kiv
