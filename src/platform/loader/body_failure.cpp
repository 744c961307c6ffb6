/*
 * Tests whether a library file is as long as its own ELF headers say, and tells the user when a
 * program's library cannot be loaded. The test reads the header and the segment table with plain
 * reads, without mapping the file, and compares the furthest byte they name with the file's size.
 * A report goes first to stderr, then to the log that the library's name selects, and last to a
 * dialog box if there is a desktop. Each of these goes ahead even if the one before it failed.
 */
#include "platform/loader/body_failure.h"

#include "platform/bytes.h"
#include "platform/log_opening.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kiv::loader {
namespace {

namespace fs = std::filesystem;

bool Is_Directory(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Changes ASCII letters only and keeps the length, so a position found in the result also fits the
// original text.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return c < 0x80 ? std::tolower(c) : c; });
  return lower;
}

std::string Local_Time(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  char text[64] = "";
  if (localtime_r(&now, &parts) != nullptr) std::strftime(text, sizeof text, format, &parts);
  return text;
}

// The launcher's installation is the parent of its program folder, "ddir=" on the command line
// or else its own folder; its log lies in maestros/hoy there, or else in the working folder.
fs::path Launcher_Log(int argc, char** argv, const fs::path& ownFolder) {
  constexpr std::string_view kSetting = "ddir=";
  fs::path ddir = ownFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The setting is found anywhere in the argument and in either case, so "/DDIR=x" counts as
    // well.
    const size_t at = Lower(argument).find(kSetting);
    if (at == std::string::npos) continue;
    std::string value(argument.substr(at + kSetting.size()));
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'')) {
      // For '/opt/a' in quotes the closing quote is at 7, so 6 characters are kept. Without a
      // closing quote the count is huge and substr takes the rest.
      value = value.substr(1, value.find(value.front(), 1) - 1);
    }
    std::ranges::replace(value, '\\', '/');
    if (Is_Directory(value)) ddir = value;
    // The first argument with the setting decides, even if its folder does not exist and the own
    // folder stays in use.
    break;
  }
  const fs::path logFolder = ddir.lexically_normal().parent_path() / "maestros" / "hoy";
  // One mkdir makes one level, so the parent comes first. The results are not needed: the check
  // below tells whether the folder is there, made now or earlier.
  mkdir(logFolder.parent_path().c_str(), 0777);
  mkdir(logFolder.c_str(), 0777);
  return (Is_Directory(logFolder) ? logFolder : fs::current_path()) / "qz.log";
}

// The scheduler logs in its own folder, in maestros/hoy when that is there.
fs::path Scheduler_Log(const fs::path& ownFolder) {
  const fs::path logFolder = ownFolder / "maestros" / "hoy";
  return (Is_Directory(logFolder) ? logFolder : ownFolder) / "kivd.log";
}

// As the body appends to these logs: other users of the installation may write their folders.
void Append(const fs::path& path, const std::string& entry) {
  const int file = Open_Log(path.c_str(), 0, 0666).descriptor;
  // A log that cannot be opened is passed over in silence, so that the box can still appear.
  if (file < 0) return;
  // A write may take only part of the entry; the next one goes on from there.
  for (size_t done = 0; done < entry.size();) {
    const ssize_t put = TEMP_FAILURE_RETRY(write(file, entry.data() + done, entry.size() - done));
    if (put <= 0) break;
    done += put;
  }
  close(file);
}

void Write_Log_Entry(int argc, char** argv, std::string_view body, std::string_view reason,
                     const fs::path& ownFolder) {
  const std::string part(body);
  const std::string why(reason);
  char process[32];
  if (body == "runkiv.so") {
    // Process 4660 becomes 0000000000001234 here, and 004660 in the scheduler's log below.
    std::snprintf(process, sizeof process, "%016X", static_cast<unsigned>(getpid()));
    Append(Launcher_Log(argc, argv, ownFolder),
           "\nRUNKIV (" + std::string(process) + ") " + Local_Time("%Y%m%d%H%M%S") +
               " : Error. No se puede cargar " + part +
               ", que falta o esta danado. [Error = " + why + "]. No se ejecuta la aplicacion.");
  } else {
    std::snprintf(process, sizeof process, "%06d", static_cast<int>(getpid()));
    Append(Scheduler_Log(ownFolder),
           Local_Time("%Y/%m/%d %H:%M:%S %A") + "\nID:" + process + " The program's part " + part +
               " is missing or damaged and couldn't be loaded: " + why + "\n");
  }
}

bool Has_Desktop() {
  // A variable that is set but empty counts as no desktop.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

// The first of the desktop's small dialog programs that is there shows the box; the signals that
// the stage holds are let through for it.
void Show_Box(const std::string& title, const std::string& text) {
  // The argument lists below hold only pointers, so these strings must live until the last spawn.
  const std::string zenityTitle = "--title=" + title;
  const std::string zenityText = "--text=" + text;
  const std::vector<std::vector<const char*>> programs = {
      {"zenity", "--error", "--no-markup", zenityTitle.c_str(), zenityText.c_str()},
      {"kdialog", "--title", title.c_str(), "--error", text.c_str()},
      {"xmessage", "-center", "-title", title.c_str(), text.c_str()},
  };
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  // Each list is copied, since the closing null that posix_spawnp needs is added to it.
  for (std::vector<const char*> arguments : programs) {
    arguments.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], nullptr, &attributes,
                     const_cast<char* const*>(arguments.data()), environ) != 0) {
      continue;
    }
    int status = 0;
    // Waits until the user closes the box. Once a program has started, no other is tried, whatever
    // its exit status.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    break;
  }
  posix_spawnattr_destroy(&attributes);
}

constexpr size_t kElfHeaderSize = 64;
constexpr uint32_t kLoadedSegment = 1;

// Gives fewer bytes than asked at the end of the file and none on an error; callers notice through
// the reader's Ok().
std::string Read_At(int file, uint64_t offset, size_t count) {
  std::string bytes(count, '\0');
  const ssize_t read = pread(file, bytes.data(), count, static_cast<off_t>(offset));
  bytes.resize(read < 0 ? 0 : static_cast<size_t>(read));
  return bytes;
}

// The furthest byte that the headers of a 64-bit little-endian ELF file name, or 0 when they
// cannot be read.
uint64_t Named_End(int file) {
  const std::string header = Read_At(file, 0, kElfHeaderSize);
  ByteReader reader(header);
  // The four magic bytes, then 2 for 64-bit and 1 for little-endian.
  if (reader.Bytes(6) != std::string_view("\x7F"
                                          "ELF\x02\x01",
                                          6))
    return 0;
  const uint64_t segmentsAt = reader.Seek(32).U64();
  const uint64_t sectionsAt = reader.U64();
  // Skips the flags and the header's own size, to reach the sizes and counts of the two tables.
  reader.Seek(54);
  const uint16_t segmentSize = reader.U16();
  const uint16_t segmentCount = reader.U16();
  const uint16_t sectionSize = reader.U16();
  const uint16_t sectionCount = reader.U16();
  if (!reader.Ok()) return 0;
  // The tables count too: 30 section headers of 64 bytes at 9000 end at 10920. Linkers usually put
  // that table last, so a cut file mostly shows here.
  uint64_t end = std::max(segmentsAt + uint64_t{segmentSize} * segmentCount,
                          sectionsAt + uint64_t{sectionSize} * sectionCount);
  const std::string segments = Read_At(file, segmentsAt, size_t{segmentSize} * segmentCount);
  for (uint16_t i = 0; i < segmentCount; ++i) {
    ByteReader segment(segments);
    segment.Seek(size_t{i} * segmentSize);
    const uint32_t type = segment.U32();
    segment.Skip(4);
    const uint64_t offset = segment.U64();
    segment.Skip(16);
    const uint64_t fileSize = segment.U64();
    // A table that was itself cut off already has its full end counted above, which lies past the
    // file's size.
    if (!segment.Ok()) return end;
    // Uses the size in the file, not in memory, as zero-filled data takes no bytes there.
    if (type == kLoadedSegment) end = std::max(end, offset + fileSize);
  }
  return end;
}

}  // namespace

std::string Why_Body_Is_Not_Whole(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  struct stat status {};
  // If the size cannot be had it counts as 0, so an ELF file is then reported as cut short.
  const uint64_t size = fstat(file, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
  const uint64_t end = Named_End(file);
  close(file);
  if (end == 0) return std::string(path) + ": not a program library of this machine";
  // Bytes beyond the named end do no harm; only a shortfall counts.
  if (end <= size) return {};
  return std::string(path) + ": cut short, " + std::to_string(size) + " of its " +
         std::to_string(end) + " bytes are there";
}

void Report_Body_Failure(int argc, char** argv, std::string_view body, std::string_view reason) {
  // The precision is needed because a string_view need not end in a null.
  std::fprintf(stderr, "%s: %.*s\n", argv[0], static_cast<int>(reason.size()), reason.data());
  std::error_code error;
  // If the link cannot be read the folder is empty, and the log paths become relative to the
  // working folder.
  const fs::path ownFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
  // Logged before the box, which blocks until it is closed.
  Write_Log_Entry(argc, argv, body, reason, ownFolder);
  if (!Has_Desktop()) return;
  const std::string program(body.substr(0, body.find('.')));
  const std::string part(body);
  const std::string why(reason);
  Show_Box(program, program + " no se puede iniciar: su parte " + part +
                        " falta o está dañada. Vuelva a instalar la aplicación.\n\n" + program +
                        " cannot start: its part " + part +
                        " is missing or damaged. Please install the application again.\n\n" +
                        program + " não pode ser iniciado: sua parte " + part +
                        " está faltando ou danificada. Instale a aplicação de novo.\n\n(" + why +
                        ")");
}

}  // namespace kiv::loader
