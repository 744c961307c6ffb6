// The one door to the disk for files in folders that other users may write, as an installation's
// or a shared data folder: opening where a name stands (never through a link that somebody put
// there, never waiting on a pipe, never inherited by a started program), telling what stands at a
// name and whose it is, making new files with their modes from the moment they are made, and
// telling whether a name still leads to an open file, and giving files new names there. What is
// refused is told by one error, CantAccessFile, and one line (DiskRefusal::Line) that names the
// file, what stands there and whose it is. File (platform/file.h) is the open file that these fill.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/win_error.h"

namespace kiv {

class Descriptor;
class File;

// Whether the same file stands behind both.
inline bool Is_Same_File(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `user` could have changed the data file whose state is `data`, and so whether a file of
// that user's beside it (a journal, a marks file, a holder mark, a kept copy) may be taken as the
// data file's own: the data file's owner, who may always give itself the right, and any other
// user whom the data file's mode lets write it, through its group where the user belongs to the
// file's group (by the user's own group or one of its others, as the user database has them), or
// else through the bits of all others. So two users of one group finish each other's journals, and
// a user who may only read the file cannot have anything played into it. The superuser is no such
// user of a file that is not its own: what it makes beside a file takes that file's owner
// (Open_Side_File_Of), and a file of its own that stands beside another's was made for another
// file, as a batch of the superuser's makes it beside a copy that a user may then move.
// Where the group's write bit and the others' differ and the user database cannot say whether
// `user` belongs to the data file's group (it has no account of that number, or cannot be asked),
// whether the user could have changed the file cannot be told: May_Change gives nothing, and a side
// file of that user's is refused, the data file with it, for it may hold a change that was cut
// short. Could_Change takes what cannot be told for a user who could not.
std::optional<bool> May_Change(uid_t user, const struct stat& data);
bool Could_Change(uid_t user, const struct stat& data);

// "user 65534 (nobody)", or "user 1234" for a number that the user database does not know.
std::string User_Named(uid_t user);

// What stood at a name and was not taken.
struct DiskRefusal {
  fs::path path;
  // "a symbolic link", "a named pipe", "a folder", "a device", "a socket", "a file with a second
  // name", "a file" (of an owner who could not have changed the data file), "something that cannot
  // be told" (its state could not be read).
  std::string what;
  std::optional<uid_t> owner;
  // Where the refusal was for the owner: the data file that the owner could not have changed.
  fs::path data;
  // Whether the owner could have changed it cannot be told: the data file is refused too.
  bool unknowable = false;

  // "PATH is not a file of its own: a symbolic link of user 65534 (nobody)", "PATH is a file of
  // user 65534 (nobody), who may not change DATA": the caller adds what it does without it.
  std::string Line() const;
};

// Fills the refusal with what stands at `path` now, without following a link there.
void Describe_Standing(const fs::path& path, DiskRefusal& refusal);

// Opens a file that kiv keeps beside a data file (a journal, a mark, a draft, a kept copy) in a
// folder that other users may write. It is opened where it stands, never through a link that
// somebody may have put at its name, and without waiting, as a named pipe would make it wait: what
// is not a regular file of one name, a link, a pipe, a device, a folder or a hard link to another
// file, is refused with CantAccessFile, and `refusal`, where given, says what stood there. `flags`
// are those of open(2); a file that must be new takes O_CREAT | O_EXCL, and is made with `mode`
// (under the umask) from the start; O_TRUNC cuts only what was found to be such a file.
WinError Open_Side_File(File& file, const fs::path& path, int flags, mode_t mode = 0666,
                        DiskRefusal* refusal = nullptr);

// The same for a side file of the data file at `dataPath`, whose state is `data`: one that is
// found, rather than made new, is refused too where its owner could not have changed the data file
// (Could_Change). One that is made new takes the data file's modes for reading and writing
// (Side_File_Mode), and where the superuser makes it, the data file's owner and group, so that
// whoever may change the data file may also finish or roll back what the side file holds.
WinError Open_Side_File_Of(File& file, const fs::path& path, int flags, const fs::path& dataPath,
                           const struct stat& data, DiskRefusal* refusal = nullptr);

// The modes that a side file that holds a data file's records takes: the data file's modes for
// reading and writing, never wider, so that nobody reads in the side file what the data file
// keeps from them.
inline mode_t Side_File_Mode(const struct stat& data) {
  return data.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
}

// Whether an entry found at a side file's name, by lstat, is one that may be taken as the own of
// the data file at `dataPath`, whose state is `data`: a regular file of one name, of an owner who
// could have changed the data file. Fills `refusal`, where given, when it is not.
bool Is_Trusted_Side_Entry(const fs::path& path, const struct stat& entry, const fs::path& dataPath,
                           const struct stat& data, DiskRefusal* refusal = nullptr);

// Opens a data file, or another file that a program names, in a folder that other users may write.
// One that is there is opened through a link at its name, as an operator may link a data file on
// purpose; one that is missing is made new (O_CREAT | O_EXCL) where it stands, never through a
// dangling link that somebody left at its name, which would make a file wherever it leads. Opened
// without waiting: what is not a regular file, as a named pipe, is refused with CantAccessFile,
// and so is a character device unless `takesDevices`. Blocking is restored on what is kept.
WinError Open_Data_File(File& file, const fs::path& path, int flags, bool takesDevices = false,
                        DiskRefusal* refusal = nullptr);

// Whether `path` still leads to the open file `descriptor`: another program, or an operator, may
// have renamed or removed it since it was opened. With `followLinks`, through a link at the name.
// None with `named` set either way; the error of fstat where the open file's state cannot be read,
// as on a share that answers fstat by name once the file has been renamed through another mount.
WinError Still_Named(int descriptor, const fs::path& path, bool& named, bool followLinks = true);

// Gives the entry at `from` the name `to`, replacing what stands there: a link at `to` is itself
// replaced, never followed, and a reader that has the earlier file open keeps it. Leaves the reason
// of a failure in errno, as EXDEV between file systems.
bool Replace_Name(const fs::path& from, const fs::path& to);

// Gives the entry at `from` the name `to` only where nothing stands at `to`, at once, where a look
// and then a rename would replace what another program put there meanwhile. Leaves the reason of a
// failure in errno, EEXIST where something stands there.
bool Rename_Without_Replacing(const fs::path& from, const fs::path& to);

// Gives the file at `from` the second name `to`, where nothing stands there; a link at `from` is
// given the name, never what it leads to. Leaves the reason of a failure in errno, as EPERM or
// EOPNOTSUPP on a file system that makes no second names.
bool Add_Second_Name(const fs::path& from, const fs::path& to);

// Opens for reading the regular file that stands at `path`, as one that is to be copied: never
// through a link that somebody put at its name since it was looked at, and without waiting, as a
// named pipe would make it wait. Anything else is refused with CantAccessFile, and `refusal`,
// where given, says what stood there. A file with a second name is taken.
WinError Open_Standing_File(File& file, const fs::path& path, DiskRefusal* refusal = nullptr);

// Whether a copy may replace what stands at its name.
enum class Replacing { No, Yes };

// Copies the entry at `from` to `to` where no rename can take it, as between file systems. A
// symbolic link is copied as a link. A file is opened where it stands, never through a link that
// somebody put at its name, and without waiting; its bytes, modes and times go to a new file made
// beside `to` (with those modes from the start), which is synced and only then given the name
// `to`, and the folder of `to` is synced: what stands at `to`, a link too, is itself replaced,
// never written through, or with Replacing::No the copy fails with AlreadyExists. Anything else at
// `from`, as a pipe, a device or a folder, is refused with CantAccessFile, and `refusal`, where
// given, says what stood there. A copy that failed leaves nothing beside `to`, and nothing at it
// but where only the folder's sync failed: the copy then stands at `to`, and a power cut may take
// its name back.
WinError Copy_Entry_Across(const fs::path& from, const fs::path& to, Replacing replacing,
                           DiskRefusal* refusal = nullptr);

// Makes the creation, renaming or removal of files in the folder of `path` reach the disk.
WinError Sync_Folder_Of(const fs::path& path);

// Opens a folder, for its lock, to sync it or to name what it holds through it; with O_NOFOLLOW in
// `flags`, only where it stands, never through a link at its name; O_PATH only names it. Not open
// when it cannot be opened, with errno saying why.
Descriptor Open_Folder(const fs::path& path, int flags = 0);

// Makes a file of this name new, where it stands, and removes it again: 0 where that could be
// done, or the system's number of why not, such as a full disk or a folder that may only be read.
int Why_No_File_Made(const fs::path& path);

}  // namespace kiv
