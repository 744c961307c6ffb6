/*
 * Finds and removes the socket files that office suites leave behind. Pipes_Held_By matches the
 * open descriptors of a process tree with the kernel's table of sockets, while
 * Sweep_Abandoned_Pipes goes by name and age. Both kinds of list end in Remove_Abandoned_Pipes,
 * which tests each path again before it deletes anything.
 */
#include "qzcalc/suite_pipes.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/file.h"

namespace kiv::qzcalc {
namespace {

constexpr std::string_view kFolder = "/tmp";
// A suite listens as soon as it has made its socket; a sweep leaves alone one that is younger.
constexpr auto kYoungestSwept = std::chrono::minutes(1);

std::string Pipe_Prefix() { return fmt::format("OSL_PIPE_{}_", geteuid()); }

// The sockets of this machine that have a name, by their inode.
std::map<ino_t, fs::path> Named_Sockets() {
  constexpr int kFieldsBeforeInode = 6;
  std::map<ino_t, fs::path> sockets;
  std::ifstream table("/proc/net/unix");
  std::string line;
  // The first line holds the column titles.
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string skipped;
    for (int field = 0; field < kFieldsBeforeInode; ++field) fields >> skipped;
    ino_t inode = 0;
    std::string path;
    fields >> inode >> path;
    // Unnamed sockets leave the path empty, and abstract ones begin with '@'; neither has a file.
    if (path.starts_with('/')) sockets.emplace(inode, path);
  }
  return sockets;
}

void Add_With_Descendants(pid_t process, std::vector<pid_t>& processes) {
  processes.push_back(process);
  std::error_code error;
  // The kernel lists children under the thread that started them, so every thread is read. A
  // process that has ended meanwhile sets the error and adds no children.
  for (const auto& thread : fs::directory_iterator(fmt::format("/proc/{}/task", process), error)) {
    std::ifstream children(thread.path() / "children");
    for (pid_t child = 0; children >> child;) Add_With_Descendants(child, processes);
  }
}

bool Is_Own_Socket(const fs::path& path) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a socket does not count.
  return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
         status.st_uid == geteuid();
}

bool Somebody_Listens(const fs::path& path) {
  sockaddr_un address{.sun_family = AF_UNIX};
  // Too long to be asked, with its closing zero, so it counts as in use and is kept.
  if (path.native().size() >= sizeof address.sun_path) return true;
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  const Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Only a refusal shows that nobody listens. Any other error, even a probe that could not be
  // created, counts as a listener, so in doubt the file stays.
  return connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
         errno != ECONNREFUSED;
}

}  // namespace

fs::path Suite_Pipe(std::string_view name) {
  return fs::path(kFolder) / (Pipe_Prefix() + std::string(name));
}

std::vector<fs::path> Pipes_Held_By(pid_t process) {
  std::vector<pid_t> processes;
  Add_With_Descendants(process, processes);
  const std::map<ino_t, fs::path> sockets = Named_Sockets();
  const std::string prefix = Suite_Pipe("").native();
  std::vector<fs::path> pipes;
  for (const pid_t holder : processes) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fmt::format("/proc/{}/fd", holder), error)) {
      struct stat status {};
      // stat follows the descriptor's link to the socket itself, whose inode is the one in the
      // kernel's table; the file in the folder has a different one.
      if (stat(entry.path().c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
      const auto socket = sockets.find(status.st_ino);
      // A path can be added more than once, as processes may share a socket. The removal then
      // finds it gone and passes over it.
      if (socket != sockets.end() && socket->second.native().starts_with(prefix))
        pipes.push_back(socket->second);
    }
  }
  return pipes;
}

void Remove_Abandoned_Pipes(const std::vector<fs::path>& pipes) {
  for (const fs::path& pipe : pipes) {
    if (Is_Own_Socket(pipe) && !Somebody_Listens(pipe)) unlink(pipe.c_str());
  }
}

void Sweep_Abandoned_Pipes(std::string_view namePrefix) {
  const std::string prefix = Pipe_Prefix() + std::string(namePrefix);
  const auto youngest = fs::file_time_type::clock::now() - kYoungestSwept;
  // Collected first, so that the folder does not change while it is being read.
  std::vector<fs::path> old;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kFolder, error)) {
    std::error_code unreadable;
    const fs::file_time_type made = fs::last_write_time(entry.path(), unreadable);
    if (entry.path().filename().native().starts_with(prefix) && !unreadable && made < youngest)
      old.push_back(entry.path());
  }
  Remove_Abandoned_Pipes(old);
}

}  // namespace kiv::qzcalc
