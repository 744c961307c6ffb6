// Every page of a data file ends in a sum of its bytes and its own number, which is written with
// the page and checked each time the page is read from the disk. So damage anywhere in a page, or
// the bytes of another page in its place, is found before any of it is taken for data.
//
// The sum lives in the bytes that SQLite reserves at the end of each page for such layers; the
// header of the file (byte 20) says how many there are. A file made without them is read as before.
// Only the data file itself carries sums: the rollback journal holds its pages whole, sums and all,
// which are checked as they are read back, and putting them back writes them through here again.
#pragma once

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

}  // namespace kiv::isam
