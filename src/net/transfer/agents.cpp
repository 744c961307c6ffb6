/*
 * Keeps the agents by node code and passes each request to the current one. Requests are only
 * queued here: a result of None means that the agent took the request, not that the transfer went
 * well. The current code is 0 while no agent is chosen, and requests are then refused with an
 * error.
 */
#include "net/transfer/agents.h"

#include <map>

#include "net/transfer/agent.h"
#include "platform/code_page.h"
#include "qz/base/directories.h"
#include "qz/base/path_names.h"

namespace kiv {
namespace {

struct {
  std::map<NodeCode, std::unique_ptr<MtaAgent>> byCode;
  NodeCode current = 0;
} agents;

MtaAgent* Current_Agent(std::string_view operation) {
  const auto found = agents.byCode.find(agents.current);
  if (found != agents.byCode.end()) return found->second.get();
  Mta_Log("{} {} {}.", operation, "falló, no se encontró la dirección"_ansi,
          static_cast<int16_t>(agents.current));
  return nullptr;
}

// Settles where a download goes, and makes the directories on the way.
WinError Prepare_Local_Path(std::string& path, const std::string& file) {
  if (path.empty()) {
    path = file;
    return WinError::None;
  }
  const bool namesDirectory = Is_Path_Separator(path.back());
  if (const WinError error =
          Path_Exists(path) ? WinError::None : Create_Directory_Path(path, namesDirectory);
      Failed(error)) {
    Mta_Log("{} {} {} Err={}.",
            namesDirectory ? "La creación del directorio"_ansi
                           : "La creación del anterior directorio"_ansi,
            path, "falló."_ansi, Number_Of(error));
    return error;
  }
  if (Is_Directory(path)) path = Add_Backslash(path) + file;
  return WinError::None;
}

}  // namespace

RuntimeError Mta_Start_Agent(const NetConnection& connection) {
  if (!Start_Http_Library()) return RuntimeError::HttpLibraryMissing;
  // A second agent for the same code is refused and the current one stays as it was.
  if (agents.byCode.contains(connection.code)) return RuntimeError::AgentAlreadyStarted;
  agents.byCode[connection.code] = std::make_unique<MtaAgent>(connection);
  agents.current = connection.code;
  return RuntimeError::None;
}

RuntimeError Mta_Use_Agent(NodeCode code) {
  if (!agents.byCode.contains(code)) return RuntimeError::NoAgentForNode;
  agents.current = code;
  return RuntimeError::None;
}

// The agent stays in the map until Mta_Stop, so starting one with the same code is refused until
// then. It merely ceases to be current, while Mta_Use_Agent could still choose it.
RuntimeError Mta_Disconnect(NodeCode code) {
  if (!agents.byCode.contains(code)) return RuntimeError::NoAgentForNode;
  Mta_Post_Connection_Event(NetEventKind::AgentDisconnected, code);
  if (agents.current == code) agents.current = 0;
  return RuntimeError::None;
}

void Mta_Stop(NodeCode code) {
  // Erasing an entry destroys the agent, which stops its threads, so this call can block. A code
  // without an agent erases nothing and logs nothing.
  const size_t stopped = std::erase_if(agents.byCode, [code](const auto& agent) {
    return code == kEveryAgent || agent.first == code;
  });
  if (code == kEveryAgent || code == agents.current) agents.current = 0;
  if (stopped > 0 && Log_Wants(LogDetailFlags::Statements))
    Log_Append({LogItem::Bracketed("~Finalizando MTA")});
}

RuntimeError Mta_Get_File(const DownloadRequest& request) {
  MtaAgent* agent = Current_Agent("KIV_MTA_GetRequestFile");
  if (agent == nullptr) return RuntimeError::NoAgentForDownload;
  DownloadRequest settled = request;
  // Done after the agent is found, so that a refused request makes no directories, and before
  // queueing, so that the caller gets the error as the return value and not as an event.
  if (const WinError error = Prepare_Local_Path(settled.target, request.file); Failed(error)) {
    return static_cast<RuntimeError>(Number_Of(error));
  }
  agent->Download(std::move(settled));
  return RuntimeError::None;
}

RuntimeError Mta_Put_File(const UploadRequest& request) {
  MtaAgent* agent = Current_Agent("KIV_MTA_PutRequestFile");
  if (agent == nullptr) return RuntimeError::NoAgentForUpload;
  // An empty target or name is passed on as it is; the agent fills in the defaults.
  agent->Upload(request);
  return RuntimeError::None;
}

RuntimeError Mta_Check_Directory(const DirectoryCheck& request) {
  MtaAgent* agent = Current_Agent("KIV_MTA_PutRequestChkDir");
  if (agent == nullptr) return RuntimeError::NoAgentForDirectory;
  // A check asked for while another runs is also answered with None; the agent defers it and posts
  // an event.
  agent->CheckDirectory(request);
  return RuntimeError::None;
}

}  // namespace kiv
