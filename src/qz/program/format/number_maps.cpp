#include "qz/program/format/number_maps.h"

namespace kiv {
namespace {

constexpr std::array<size_t, 5> kMapEntries = {8192, 8192, 8192, 65536, 65536};

}  // namespace

NumberMaps::NumberMaps() {
  for (size_t kind = 0; kind < maps_.size(); ++kind) maps_[kind].resize(kMapEntries[kind]);
}

void NumberMaps::Set(NumberKind kind, uint16_t number, uint16_t index) {
  maps_[static_cast<size_t>(kind)].at(Entry(kind, number)) = index;
}

void NumberMaps::Read(ByteReader& file) {
  for (std::vector<uint16_t>& map : maps_) {
    const std::string_view bytes = file.Bytes(map.size() * sizeof(uint16_t));
    if (file.Ok()) std::memcpy(map.data(), bytes.data(), bytes.size());
  }
}

void NumberMaps::Write(ByteWriter& file) const {
  for (const std::vector<uint16_t>& map : maps_) {
    file.Bytes({reinterpret_cast<const char*>(map.data()), map.size() * sizeof(uint16_t)});
  }
}

}  // namespace kiv
