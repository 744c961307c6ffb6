// Other processes, and waiting for what they do.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/process.h"
#include "support/scratch.h"

namespace kiv::test {

// Generous, for sanitized programs on a loaded machine. Only failing tests wait this long.
inline constexpr std::chrono::seconds kPatience{60};

// Polls the condition. False when it did not come true in time.
bool Wait_Until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = kPatience);

struct Outcome {
  int exitCode = 0;
  std::string output;
  std::string errors;
};

// A running program with its output kept. Destruction kills it and all that it started.
class Child {
 public:
  // Throws when it cannot be started.
  explicit Child(Command command);
  ~Child();

  Process& Handle() { return process_; }
  std::string Output() const { return Read_File(streams_ / "output"); }
  std::string Errors() const { return Read_File(streams_ / "errors"); }

  // Waits for its end. One that outlasts the limit is killed, and its exit code says so.
  Outcome Finish(std::chrono::milliseconds limit = kPatience);
  // Asks it to end, with TERM, as a server must be asked that is to remove what it made outside
  // its folders; kills it only when it has not ended within the limit.
  void End(std::chrono::milliseconds limit);

 private:
  TempDirectory streams_;
  Process process_;
};

Outcome Run_Command(Command command, std::chrono::milliseconds limit = kPatience);

// A loopback port that no other test gets while this process lives. It lies below the range of
// outgoing connections, so it stays free until the test uses it.
uint16_t Free_Port();
bool Is_Listening(uint16_t port);

}  // namespace kiv::test
