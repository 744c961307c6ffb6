// The rollback journal that SQLite keeps beside a data file, in a folder that other users may
// write. SQLite's own layer would open it by its name, follow a link there, wait on a named pipe,
// and play into the data file, or write the file's pages into, whatever file stood there. Here it
// is opened by kiv's own file layer (platform/disk.h): where it stands, without waiting, and only
// when it is a regular file of one name whose owner could have changed the data file. What else
// stands at the name is no journal to SQLite: it is neither played nor removed, the data file is
// read as it stands, and a change, which would need the journal, fails. Each such refusal is told
// once by a line that names what stands there and its owner.
//
// These are the parts of the page-sums layer's VFS (page_sums.cpp) that concern the journal; they
// take and give what SQLite's VFS calls do.
#pragma once

#include <sqlite3.h>

namespace kiv::isam {

// The data file that a journal lies beside: its name as SQLite gave it, and the descriptor by which
// SQLite's own layer opened it, or -1 where that layer does not tell it. A journal is judged by the
// file that is open, whose pages it would be played into, not by what stands at the name now,
// which another user of a folder without the sticky bit may have put there since.
struct JournalsDataFile {
  const char* name;
  int descriptor = -1;
};

// The room that an open journal takes in SQLite's file object.
int Journal_File_Size();

// xOpen of the main journal `name` of the data file `data`. A journal
// that is made new takes the data file's modes for reading and writing, its group where this user
// is in it, and its owner too where the superuser makes it.
int Open_Journal(const char* name, const JournalsDataFile& data, sqlite3_file* file, int flags,
                 int* outFlags);

// xAccess of a journal's name: what stands there and may not be taken for the journal is not
// there. Where what stands there cannot be told, the call fails, and so does the read that asks.
int Journal_Access(sqlite3_vfs* lower, const char* name, const JournalsDataFile& data, int flags,
                   int* result);

// xDelete of a journal's name: what may not be taken for the journal stays. One that the folder
// does not let this user remove is emptied.
int Delete_Journal(sqlite3_vfs* lower, const char* name, const JournalsDataFile& data,
                   int syncFolder);

}  // namespace kiv::isam
