#include "net/transfer/update_list.h"

#include <algorithm>
#include <sstream>

#include "net/transfer/transfer_events.h"
#include "platform/file.h"
#include "qz/base/directories.h"
#include "qz/base/log_item.h"
#include "qz/base/path_names.h"
#include "qz/base/text_compare.h"

namespace kiv {
namespace {

constexpr char kDataFlag = 'D';

std::string Header_Word(std::string_view line) {
  std::string word;
  bool quoted = false;
  for (const char c : line) {
    if (!quoted && (c == '=' || c == ';')) break;
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || !Is_White(c)) {
      word += To_Upper_Ascii(c);
    }
  }
  return word;
}

UpdateMode Read_Header(const std::string& text) {
  UpdateMode mode;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && line.starts_with('$');) {
    const std::string word = Header_Word(line.substr(1));
    mode.pending |= word == "PENDIENTE";
    mode.refresh |= word == "ACTUALIZA";
    mode.direct |= word == "DIRECTO";
    mode.noCrc |= word == "NO_CRC";
  }
  return mode;
}

bool Is_Keyed_Table(const FileListEntry& entry) {
  return entry.text.find('C') != std::string::npos;
}

// The names are the server's, and reach the trace escaped, as every byte from the network does.
class ListComparison {
 public:
  ListComparison(const UpdateList& list, const std::string& base, const std::string& destination)
      : list_(list), base_(base), destination_(destination) {
    const std::string path = base + R"(\objetos\ctree.crc)";
    if (!Path_Exists(path)) Mta_Trace("Archivo {} no existe ", path);
    tableCrcs_ = Read_Simple_List(path);
  }

  void Compare(const FileListEntry& entry) {
    // An index travels with its data.
    if (Is_Keyed_Table(entry) && Ends_With_No_Case(entry.name, ".idx")) return;
    const UpdateMode& mode = list_.mode;
    const std::string downloaded = destination_ + '\\' + entry.name;
    const bool hasCandidate = (mode.direct || mode.refresh) && Path_Exists(downloaded);
    const bool comparesInstalled = mode.direct || (mode.refresh && !hasCandidate);
    const std::string local = comparesInstalled ? base_ + '\\' + entry.name : downloaded;
    const bool exists = Path_Exists(local);

    if (!exists && (!hasCandidate || entry.flag == kDataFlag)) {
      Mta_Trace("Archivo: {}, destino_existe: 0, tmp_existe: {:d}, archivo_ctree: {:d}",
                Escape_Unprintable(entry.name), hasCandidate, entry.flag == kDataFlag);
      Add(entry);
    } else if (mode.noCrc) {
      set.foundInPlace += hasCandidate;
    } else if (entry.flag == kDataFlag && Is_Keyed_Table(entry)) {
      if (TableHasChanged(entry)) Add(entry);
    } else if (HasCrcOf(entry, hasCandidate ? downloaded : local)) {
      set.foundInPlace += hasCandidate;
    } else {
      Mta_Trace("Archivo: {}, destino_existe: {:d}, tmp_existe: {:d}",
                Escape_Unprintable(entry.name), exists, hasCandidate);
      Add(entry);
    }
  }

  UpdateSet set;

 private:
  static bool HasCrcOf(const FileListEntry& entry, const std::string& path) {
    const uint32_t crc = File_Crc32(path);
    if (crc != entry.crc)
      Mta_Trace("archivo: {}  crc_local: {} crc_aa: {}", Escape_Unprintable(path), crc, entry.crc);
    return crc == entry.crc;
  }

  // A table's files change with use, so what counts is the checksum with which it was published.
  bool TableHasChanged(const FileListEntry& entry) const {
    const auto known = std::ranges::find_if(tableCrcs_, [&](const NamedNumber& table) {
      return Equal_No_Case(File_Base_Name(table.name), File_Base_Name(entry.name));
    });
    if (known == tableCrcs_.end() || known->number == entry.crc) return false;
    Mta_Trace("Archivo: {}, crc_tree_local {}, crc_tree_aa: {}", Escape_Unprintable(entry.name),
              known->number, entry.crc);
    return true;
  }

  void Add(const FileListEntry& entry) {
    set.missing.push_back({entry});
    if (!Is_Keyed_Table(entry) || !Ends_With_No_Case(entry.name, ".dat")) return;
    FileListEntry index = entry;
    index.name = Change_Extension(entry.name, ".idx");
    const FileListEntry* listed = list_.files.Find(index.name);
    set.missing.push_back({listed != nullptr ? *listed : index, listed != nullptr});
  }

  const UpdateList& list_;
  const std::string& base_;
  const std::string& destination_;
  std::vector<NamedNumber> tableCrcs_;
};

}  // namespace

std::optional<UpdateList> Read_Update_List(const std::string& path, const std::string& base) {
  UpdateList list;
  const std::optional<std::string> text = Read_Whole_File(Native_Path(path));
  if (!text || !Read_File_List(path, list.files)) {
    Mta_Log("No se puede abrir o no existe el archivo {}.", path);
    return std::nullopt;
  }
  for (const FileListEntry& entry : list.files.Entries()) {
    const bool climbs = ('\\' + Replace_Char_All(entry.name, '/', '\\') + '\\').find(R"(\..\)") !=
                        std::string::npos;
    if (!climbs && !Has_Wildcards(entry.name) && !Is_Rooted_Path(entry.name)) continue;
    Mta_Log("El archivo {} de la lista {} queda fuera de {}.", Escape_Unprintable(entry.name), path,
            base);
    return std::nullopt;
  }
  list.mode = Read_Header(*text);
  return list;
}

UpdateSet Mta_Compare_List(const UpdateList& list, const std::string& base,
                           const std::string& destination, std::stop_token stop) {
  ListComparison comparison(list, base, destination);
  for (const FileListEntry& entry : list.files.Entries()) {
    if (stop.stop_requested()) break;
    comparison.Compare(entry);
  }
  return std::move(comparison.set);
}

}  // namespace kiv
