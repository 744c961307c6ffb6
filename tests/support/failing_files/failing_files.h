// Runs a program on a disk on which some files fail (see failing_files.cpp). Each gives
// "NAME=value" settings for test::RunOptions::environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::test {

// The file is there, but every read of it fails with an I/O error.
std::vector<std::string> Unreadable_File(const fs::path& path);

// No file whose path holds the text can be made: the disk is full.
std::vector<std::string> Uncreatable_Files(std::string_view text);

// No file whose path holds the text can be renamed: the disk answers with an I/O error.
std::vector<std::string> Unrenamable_Files(std::string_view text);
// On a file system that refuses renameat2's flags, as NFS and CIFS do, for a target whose path
// holds the text, another program makes a file there, once, right before the program's rename(2)
// to it, with kFilledBeforeRename in it.
std::vector<std::string> Filled_Before_Rename(std::string_view text);
inline constexpr std::string_view kFilledBeforeRename = "puesto por otro programa\n";

// Every removed file whose path holds the text leaves "PATH.unsynced", the copy that a power cut
// may bring back, until its folder is synced.
std::vector<std::string> Unsynced_Removals(std::string_view text);

// Every rename whose path holds the text is noted in the list until both its folders have been
// synced, and every folder made there until the folder that holds it has been;
// Take_Back_Unsynced_Renames then does what a power cut may do: puts the renames back, and loses
// the folders with what they hold.
std::vector<std::string> Unsynced_Renames(std::string_view text, const fs::path& list);
// The number of renames taken back and folders lost.
int Take_Back_Unsynced_Renames(const fs::path& list);

// Every new file whose path holds the text is noted in the list until it has been synced;
// Empty_Unsynced_Files then does what a power cut may do to its bytes, and empties it.
std::vector<std::string> Unsynced_Data(std::string_view text, const fs::path& list);
// The number of files emptied.
int Empty_Unsynced_Files(const fs::path& list);

// The file system keeps no extended attributes: every call that reads or writes one fails.
std::vector<std::string> No_Extended_Attributes();

// The program is killed as soon as a sync of a file whose path holds the text has reached the disk.
std::vector<std::string> Killed_After_Sync(std::string_view text);
// The same after the count-th such sync, as a commit syncs its journal twice, then its file.
std::vector<std::string> Killed_After_Syncs(std::string_view text, int count);
// The program is killed right after its first write at an offset to a file whose path holds the
// text: a journal, written in order, is not.
std::vector<std::string> Killed_After_Write(std::string_view text);
// Every write at an offset to a file whose path ends with the text writes fewer bytes than asked,
// ending inside a block of 512 bytes, as a FUSE file system may; the caller writes the rest.
std::vector<std::string> Short_Writes(std::string_view ending);
// The program is killed right after its first write in order to a file whose path holds the text,
// as one that copies a file is, in the middle of the copy.
std::vector<std::string> Killed_In_Write(std::string_view text);

// The program stops (SIGSTOP) right after its first sync of a file whose path holds the text, as
// a machine may stop in the middle of its work, until it is sent SIGCONT.
std::vector<std::string> Stopped_After_Sync(std::string_view text);
// The program stops (SIGSTOP) right before its first open of a file whose path holds the text, as
// a slow disk may keep it there, until it is sent SIGCONT.
std::vector<std::string> Stopped_At_Open(std::string_view text);
// The same, right before its first open for writing of such a file.
std::vector<std::string> Stopped_At_Writing_Open(std::string_view text);
// The same, right after its first open that makes a file whose path holds the text, before the
// program does anything else with it.
std::vector<std::string> Stopped_After_Creation(std::string_view text);
// The same, right after its first rename to a path that holds the text, as a new version is put in
// a file's place.
std::vector<std::string> Stopped_After_Rename(std::string_view text);
// The same, right before the first lock that it takes on a file whose path holds the text (ends
// with it, for a text that ends in $).
std::vector<std::string> Stopped_At_Lock(std::string_view text);
// The same, right after the first lock for reading that it is granted on such a file, which it
// holds while it is stopped.
std::vector<std::string> Stopped_After_Shared_Lock(std::string_view text);

// Another user of the folder puts a link to `target`, once, at the name of a file whose path begins
// with `start` and goes no deeper in folders, just before the program first looks that name up, as
// SQLite does before it opens a file, or opens it in a way that may create it and would follow a
// link there, as a library that makes a file with fopen does, or changes its modes by that name.
std::vector<std::string> Linked_At_Creation(std::string_view start, const fs::path& target);

// Every sync of a file whose path holds the text fails with an I/O error.
std::vector<std::string> Unsyncable_Files(std::string_view text);
// Every sync of a folder whose path holds the text fails with an I/O error.
std::vector<std::string> Unsyncable_Folders(std::string_view text);

// Fail on the one file whose path ends in the text, and not on those beside it, such as its
// journal: every ftruncate of it with an I/O error, and every sync of it with one.
std::vector<std::string> Failing_Truncates(std::string_view text);
std::vector<std::string> Failing_Syncs(std::string_view text);
// The same for every write at an offset (pwrite) to it, which fails with an I/O error.
std::vector<std::string> Failing_Writes(std::string_view text);

// A share that answers fstat by the name that the file had when it was opened, as FUSE
// pass-through shares do: once that name leads nowhere, fstat of a descriptor opened by a path
// that ends in the text fails with "no such file", while reads and writes through it go on.
std::vector<std::string> Nameless_Fstat(std::string_view text);

// The program sees only the locks of the programs given the same folder, as the programs of one
// machine do on a share that does not carry locks between machines.
std::vector<std::string> Locks_Seen_Only_By(const fs::path& machine);
// The program sees only the whole-file locks (flock) of the programs given the same folder, and
// every program's byte-range locks, as on NFS mounted with local_lock=flock.
std::vector<std::string> Whole_File_Locks_Seen_Only_By(const fs::path& machine);
// The program sees only the locks of either kind of the programs given the same folder, as on a
// share that carries no locks between machines.
std::vector<std::string> No_Locks_Seen_Beyond(const fs::path& machine);
// The program runs as on a machine of that host name, which its holder marks name.
std::vector<std::string> On_Host(std::string_view name);

// Every fstat of a descriptor opened by a path that ends in the text fails with an I/O error, while
// opens, reads and writes of it go on.
std::vector<std::string> Failing_Fstats(std::string_view text);

// The locks on a file whose path holds the text belong to the process, and any close of one of
// its descriptors of the file lets them go, as on a share that keeps the locks of a process.
std::vector<std::string> Process_Locks(std::string_view text);

// An exclusive flock of a file whose path holds the text fails with EBADF where the file is open
// only for reading, as on NFS, which makes whole-file locks out of byte-range locks.
std::vector<std::string> Exclusive_Locks_Need_Writing(std::string_view text);

// The first sync of a file whose path ends with the text fails with an I/O error, once.
std::vector<std::string> Sync_Failing_Once(std::string_view ending);
// The first sync of any file after a sync of a file whose path ends with the text has reached the
// disk fails with an I/O error, once.
std::vector<std::string> Sync_Failing_Once_After(std::string_view ending);

// Once one of those syncs, or a truncate of Failing_Truncates, has failed, the program is killed
// right after its first write at an offset to a file whose path ends with the text, as in the
// middle of putting back a change that failed.
std::vector<std::string> Killed_After_Write_Past_Failure(std::string_view ending);

// The first write at an offset to any file after a sync of a file whose path ends with the text
// has reached the disk fails with an I/O error, once.
std::vector<std::string> Write_Failing_Once_After(std::string_view ending);

// The first removal of a file whose path ends with the text fails with an I/O error, once.
std::vector<std::string> Removal_Failing_Once(std::string_view ending);
// Once one of those syncs, writes or removals has failed, the program stops (SIGSTOP) right before
// its next read of an SQLite database whose path ends with the text begins, until it is sent
// SIGCONT.
std::vector<std::string> Stopped_At_Read_Past_Failure(std::string_view ending);

// The settings of both, for one program.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second);

}  // namespace kiv::test
