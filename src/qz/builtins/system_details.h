// The small facts about the system that "DETALLE" gives by key. Interpreter thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kiv {

struct DetailAnswer {
  int code = 0;  // only traced
  std::string text{};
};

using DetailSource = std::function<DetailAnswer(std::string_view argument)>;

// For the keys that other subsystems answer: "FIX_IP_REMOTO", "TEXTO_CLIPBOARD" and
// "PONER_TEXTO_CLIPBOARD". Until then, asking for one of them is error 6504.
void Register_Detail(std::string_view key, DetailSource source);

// "W32" or "W64", as programs know them; empty for a machine or a file that is neither.
std::string System_Architecture();
// Of an ELF or a Windows executable. Without a path, of the running program.
std::string Executable_Kind(std::string_view path);

}  // namespace kiv
