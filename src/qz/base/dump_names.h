// The names that crash dumps take, the program that each belongs to, and which of them stay.
//
// A dump is named for the local second at which it was written, "qz.20240131_093000.dmp"; a later
// dump of the same second in the same directory is "qz.20240131_093000-2.dmp", and so on, so that
// none replaces another. Each dump carries the program that wrote it in the extended attribute
// kDumpOwnerAttribute. Nothing here allocates: these run in a crash handler.
#pragma once

#include <ctime>
#include <string_view>

namespace kiv {

inline constexpr char kDumpOwnerAttribute[] = "user.kiv.program";

// Of the dumps of one program in a directory only the newest few stay. Dumps that name no program
// (written before the program was known, or on a file system without extended attributes) count
// with every program's.
inline constexpr size_t kDumpsKept = 5;

// Held while a crash reads the second of its dump's name, takes the name and prunes the older dumps
// of the directory. Without it, a crash that read its second and was then overtaken by one of a
// later second, whose pruning removed every dump of the earlier second, would take again a name
// that a third crash's report already gives. An exclusive lock of the directory, waited for within
// a bound; where it cannot be had (on a share whose locks want a file open for writing), dumps are
// named without it, as before.
class DumpNamingLock {
 public:
  explicit DumpNamingLock(const char* directory);
  ~DumpNamingLock();
  DumpNamingLock(const DumpNamingLock&) = delete;
  DumpNamingLock& operator=(const DumpNamingLock&) = delete;

 private:
  int directory_ = -1;
};

// Gives the default name of the first dump of this second.
std::string_view First_Dump_Name(std::time_t now);

// Moves the file `written` in the current directory to the dump name of the second `now` that
// follows every dump of that second there, never over another file. Gives the name, or an empty
// text with errno set when none could be taken; the file then stays where it was.
std::string_view Place_Dump(const char* written, std::time_t now);

// Removes, in `directory`, the dumps of `owner` and those that name no program, beyond the newest
// kDumpsKept of them. The dump `fresh`, just written, is one of those kept whatever time its name
// bears, as older ones may bear later times once the clock was put back. An empty owner stands for
// a program not yet known.
void Remove_Older_Dumps(const char* directory, std::string_view owner, std::string_view fresh);

// Removes, in `directory`, what gcore was writing for a process that was ended before its dump was
// finished. The dump that a process is writing stays while the process lives.
void Remove_Unfinished_Dumps(const char* directory);

}  // namespace kiv
