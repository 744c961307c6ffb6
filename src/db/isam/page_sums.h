// Every page of a data file ends in a sum of its bytes and its own number, which is written with
// the page and checked each time the page is read from the disk. So damage anywhere in a page, or
// the bytes of another page in its place, is found before any of it is taken for data.
//
// The sum lives in the bytes that SQLite reserves at the end of each page for such layers; the
// header of the file (byte 20) says how many there are. A file made without them is read as before.
// Only the data file itself carries sums: the rollback journal holds its pages whole, sums and all,
// which are checked as they are read back, and putting them back writes them through here again.
#pragma once

#include <cstdint>

namespace kiv::isam {

// What a page's sum takes from its end: its number (u32, big-endian), then the CRC-32 of all the
// page's bytes before the sum, that number included.
inline constexpr int kPageSumLength = 8;

// The name under which the layer that writes and checks the sums is known to SQLite, for
// sqlite3_open_v2. A new database gets sums when it is given kPageSumLength reserved bytes
// (SQLITE_FCNTL_RESERVE_BYTES) before its first page is written, and a file never changes its kind:
// a write that would is refused. A page of the data file that fails its check, or that the disk
// cannot give back, reads as an extended SQLITE_CORRUPT of the layer's own, which fails only the
// statement that met it; one of the journal that fails its check reads as SQLITE_IOERR_DATA.
const char* Page_Sums_Layer();

// Asked of a data file through sqlite3_file_control, for the check of a file that a version without
// sums wrote (earlier_writes.h), by a caller that holds the file alone.
//
// int*: while non-zero, a page whose sum fails is read as it is.
inline constexpr int kTrustUnsummedPages = 0x4B495001;
// PageSurvey*: what the pages show, read past SQLite's cache.
inline constexpr int kSurveyPages = 0x4B495002;
// uint32_t*: puts its sum into every page that fails it, and says how many did.
inline constexpr int kResumPages = 0x4B495003;

struct PageSurvey {
  uint32_t pages = 0;
  uint32_t unsummed = 0;  // whose sums fail
  // They fail as they do after a version without sums wrote the file, and in no other way.
  bool looksWrittenWithoutSums = false;
};

}  // namespace kiv::isam
