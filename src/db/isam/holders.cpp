/*
 * Guards a data file whose other users may be out of reach of its locks: one call leaves a mark
 * and looks for other holders at opening, the other asks later whether that mark still stands.
 * Both share the caller's `mark`, and neither waits or tries again.
 */
#include "db/isam/holders.h"

#include <utility>

#include <fmt/format.h>

#include "qz/base/trace_log.h"

namespace kiv::isam {

Code Hold_Data_File(const std::filesystem::path& data, std::optional<HolderMark>& mark) {
  mark = HolderMark::Take(data);
  // The search runs even when no mark could be taken, so a null here does not let the open pass
  // unchecked.
  const std::optional<Holder> other = Find_Holder_Beyond_Locks(data, mark ? &*mark : nullptr);
  if (!other) return Code::Ok;
  // A refused open leaves `mark` empty, which Check_Still_Held answers with Ok, so only this
  // function's result tells of the refusal.
  mark.reset();
  Log_Force_Line(fmt::format("Keyed file {} is held by {}, whose locks this program cannot see: "
                             "the share that holds it does not carry locks between them, so the "
                             "file is not used until the other program has closed it",
                             Program_Path(std::filesystem::absolute(data)), other->Describe()),
                 "QXC");
  return Code::LocksDoNotCross;
}

Code Check_Still_Held(const std::filesystem::path& data, const std::optional<HolderMark>& mark,
                      bool& told) {
  if (!mark || mark->Kept()) return Code::Ok;
  // The caller must keep `told` between calls: three checks after a removal give three refusals
  // but one line.
  if (!std::exchange(told, true)) {
    Log_Force_Line(
        fmt::format("Keyed file {}: the mark that this program left beside it has been removed, "
                    "as a program of another machine does that takes this one for gone after a "
                    "minute without a sign of it (a machine asleep, a program stopped): the share "
                    "does not carry locks between them, and the other may be changing the file, "
                    "so it is not used again until it is opened again",
                    Program_Path(std::filesystem::absolute(data))),
        "QXC");
  }
  return Code::LocksDoNotCross;
}

}  // namespace kiv::isam
