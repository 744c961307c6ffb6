#include "db/isam/holders.h"

#include <fmt/format.h>

#include "qz/base/trace_log.h"

namespace kiv::isam {

Code Hold_Data_File(const std::filesystem::path& data, std::optional<HolderMark>& mark) {
  mark = HolderMark::Take(data);
  const std::optional<Holder> other = Find_Holder_Beyond_Locks(data, mark ? &*mark : nullptr);
  if (!other) return Code::Ok;
  mark.reset();
  Log_Force_Line(fmt::format("Keyed file {} is held by {}, whose locks this program cannot see: "
                             "the share that holds it does not carry locks between them, so the "
                             "file is not used until the other program has closed it",
                             Program_Path(std::filesystem::absolute(data)), other->Describe()),
                 "QXC");
  return Code::LocksDoNotCross;
}

}  // namespace kiv::isam
