// The statements that move files, and the message that tells how it went.
#pragma once

#include "builder/network.h"

namespace kiv::builder {

// Values of message 000's "evento".
inline constexpr int kAgentConnectedEvent = 6;
inline constexpr int kAgentFailedEvent = 7;
inline constexpr int kAgentDisconnectedEvent = 8;

// Message 998, with the items "evento", "total", "hecho", "segundos", "modo", "crc", "version",
// "directorio", "corto", "archivos", "servidor", "origen", "destino", "velocidad", "verbo" and
// "archivo".
MessageHandle Transfer_Event_Message(ProgramBuilder& program);

struct DownloadOptions {
  std::optional<Expr> target{};
  std::optional<Expr> decompress{};
  std::optional<Expr> resume{};
  std::optional<Expr> priority{};
};

struct UploadOptions {
  std::optional<Expr> target{};
  std::optional<Expr> name{};
  std::optional<Expr> compress{};
  std::optional<Expr> node{};
  std::optional<Expr> decompress{};
  std::optional<Expr> speed{};
};

void Download(Code& code, const Expr& file, const Expr& source, const DownloadOptions& options = {},
              const Block& onFailure = {});
void Upload(Code& code, const Expr& file, const UploadOptions& options = {},
            const Block& onFailure = {});
void Check_Directory(Code& code, const Expr& name, const Block& onFailure = {});

}  // namespace kiv::builder
