/*
 * Keeps the register of which displays show which label, and tells listeners when a binding comes
 * or goes. Bindings are shared pointers grouped by label, so a holder can outlast the entry, and
 * every removal runs through Unbind_Display.
 */
#include "kiv/forms/display_binding.h"

#include <unordered_map>

namespace kiv {
namespace {

struct Bindings {
  std::unordered_map<int32_t, std::vector<DisplayBindingPtr>> byLabel;
  std::vector<BindingListener> boundListeners;
  std::vector<BindingListener> unboundListeners;
};

Bindings bindings;

void Unbind_Where(WindowHandle DisplayBinding::*field, WindowHandle window) {
  // Gathered first, because unbinding erases from the very lists being walked. The copies also
  // keep the bindings alive meanwhile.
  std::vector<DisplayBindingPtr> matching;
  for (const auto& [label, ofLabel] : bindings.byLabel) {
    for (const DisplayBindingPtr& binding : ofLabel) {
      if ((*binding).*field == window) matching.push_back(binding);
    }
  }
  for (const DisplayBindingPtr& binding : matching) Unbind_Display(binding);
}

}  // namespace

DisplayBindingPtr Bind_Display(const DisplayBinding& binding) {
  auto bound = std::make_shared<DisplayBinding>(binding);
  bindings.byLabel[binding.label].push_back(bound);
  // Listeners run once the binding is in the register, so they can already look it up.
  for (const BindingListener& listener : bindings.boundListeners) listener(*bound);
  return bound;
}

void Unbind_Display(const DisplayBindingPtr& binding) {
  // A null binding or one already removed ends here, so the listeners hear of a removal only once.
  if (binding == nullptr || std::erase(bindings.byLabel[binding->label], binding) == 0) return;
  binding->live = nullptr;
  for (const BindingListener& listener : bindings.unboundListeners) listener(*binding);
}

void Unbind_Display_Hwnd(WindowHandle window) { Unbind_Where(&DisplayBinding::window, window); }

void Unbind_Displays_Of(WindowHandle owner) { Unbind_Where(&DisplayBinding::owner, owner); }

DisplayBindingPtr Find_Display_Binding(int32_t label, BindingSort wanted) {
  const auto ofLabel = bindings.byLabel.find(label);
  if (ofLabel == bindings.byLabel.end()) return nullptr;
  DisplayBindingPtr ofOtherSort;
  // The first live binding of the wanted sort wins; failing that, the last live one of the other
  // sort is returned.
  for (const DisplayBindingPtr& binding : ofLabel->second) {
    if (!binding->IsLive()) continue;
    if ((binding->part >= 0) == (wanted == BindingSort::Part)) return binding;
    ofOtherSort = binding;
  }
  return ofOtherSort;
}

// Returns a copy, bindings that are not live included, so a caller may unbind while walking it.
std::vector<DisplayBindingPtr> Display_Bindings_Of(int32_t label) {
  const auto ofLabel = bindings.byLabel.find(label);
  return ofLabel == bindings.byLabel.end() ? std::vector<DisplayBindingPtr>() : ofLabel->second;
}

// Hears only of later bindings, and must not be called from such a listener, as the list is then
// being walked.
void On_Display_Bound(BindingListener listener) {
  bindings.boundListeners.push_back(std::move(listener));
}

void On_Display_Unbound(BindingListener listener) {
  bindings.unboundListeners.push_back(std::move(listener));
}

}  // namespace kiv
