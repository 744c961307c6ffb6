#include "qz/program/format/module_file.h"

#include <charconv>

#include <fmt/format.h>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr size_t kReservedBytes = 12;
constexpr size_t kIndexEntrySize = 8;
constexpr int kHexadecimal = 16;

}  // namespace

std::string Module_File_Name(ModuleNumber module) { return fmt::format("d{:04x}.fed", module); }

ModuleNumber Module_Of_File_Name(std::string_view name) {
  if (name.size() < 2 || To_Lower_Ascii(name[0]) != 'd' || !Is_Digit(name[1])) return 0;
  ModuleNumber module = 0;
  std::from_chars(name.data() + 1, name.data() + name.size(), module, kHexadecimal);
  return module;
}

std::optional<ModuleFile> ModuleFile::Parse(std::string bytes) {
  ModuleFile module;
  ByteReader reader(bytes);
  const size_t count = reader.U16();
  reader.Skip(kReservedBytes);
  for (size_t i = 0; i < count && reader.Ok(); ++i) {
    const ObjectId id = reader.U32();
    module.offsets_.try_emplace(id, reader.U32());
  }
  if (!reader.Ok()) return std::nullopt;
  module.bytes_ = std::move(bytes);
  return module;
}

std::string ModuleFile::Assemble(const std::map<ObjectId, std::string>& entries) {
  ByteWriter file;
  file.U16(static_cast<uint16_t>(entries.size())).Zeros(kReservedBytes);
  size_t offset = file.Size() + entries.size() * kIndexEntrySize;
  for (const auto& [id, bytes] : entries) {
    file.U32(id).U32(static_cast<uint32_t>(offset));
    offset += bytes.size();
  }
  for (const auto& [id, bytes] : entries) file.Bytes(bytes);
  return file.Take();
}

std::optional<ByteReader> ModuleFile::Find(ObjectId id) const {
  const auto found = offsets_.find(id);
  if (found == offsets_.end()) return std::nullopt;
  return ByteReader(bytes_).Seek(found->second);
}

}  // namespace kiv
