/*
 * Keeps a list of elements for each requester, so that an element's number is its index in that
 * list plus 100 and holds until the whole registry is cleared.
 */
#include "rz/html/element_registry.h"

#include <map>
#include <vector>

namespace kiv::rz {
namespace {

constexpr uint32_t kFirstNumber = 100;

std::map<Requester, std::vector<HtmlElementPtr>> registry;

}  // namespace

uint32_t Html_Register_Element(Requester requester, HtmlElementPtr element) {
  std::vector<HtmlElementPtr>& elements = registry[requester];
  elements.push_back(std::move(element));
  // The requester's first element gets 100, the third 102.
  return kFirstNumber + static_cast<uint32_t>(elements.size() - 1);
}

HtmlElementPtr Html_Find_Element(uint32_t number, Requester requester) {
  const auto slot = registry.find(requester);
  if (slot == registry.end() || number < kFirstNumber) return nullptr;
  const size_t index = number - kFirstNumber;
  return index < slot->second.size() ? slot->second[index] : nullptr;
}

void Html_Clear_Elements() { registry.clear(); }

}  // namespace kiv::rz
