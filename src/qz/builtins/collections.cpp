#include "qz/builtins/collections.h"

#include <algorithm>
#include <compare>
#include <list>
#include <map>
#include <mutex>

#include "qz/base/text.h"
#include "qz/values/conversion.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

using Values = std::list<std::string>;
using Pairs = std::map<std::string, std::string, std::less<>>;

ListEntry Entry_Of(const Values::value_type& value) { return {value, value}; }
ListEntry Entry_Of(const Pairs::value_type& pair) { return {pair.first, pair.second}; }

// What is left compares as if the shorter of two were filled with zero bytes.
std::string_view Without_Final_Zeros(std::string_view bytes) {
  return Trim_Right(bytes, {"\0", 1});
}

// One iteration over a container whose iterators outlast its changes.
template <typename Container>
class C_It {
 public:
  using Place = typename Container::const_iterator;

  C_It(const Container& elements, bool reverse) : elements_(&elements), reverse_(reverse) {}

  const std::optional<Place>& Current() const { return place_; }

  bool Next() {
    if (!ended_) place_ = Neighbour(reverse_);
    ended_ = !place_;
    return !ended_;
  }

  void StepOff(Place removed) {
    if (place_ == removed) place_ = Neighbour(!reverse_);
  }

 private:
  // Without a place, the first element in that direction.
  std::optional<Place> Neighbour(bool backwards) const {
    if (backwards) {
      const Place from = place_.value_or(elements_->end());
      return from == elements_->begin() ? std::nullopt : std::optional(std::prev(from));
    }
    const Place next = place_ ? std::next(*place_) : elements_->begin();
    return next == elements_->end() ? std::nullopt : std::optional(next);
  }

  const Container* elements_;
  bool reverse_;
  bool ended_ = false;
  std::optional<Place> place_;  // none before the first element and after the last
};

// Positions and iterations, which lists and maps have in common.
template <typename Container>
class Collection : public C_List {
 public:
  std::optional<ListEntry> EntryAt(uint16_t position) override {
    const std::optional<Place> place = PlaceAt(position);
    return place ? std::optional(Entry_Of(**place)) : std::nullopt;
  }

  std::optional<std::string> Take(uint16_t position) override {
    const std::optional<Place> place = PlaceAt(position);
    if (!place) return std::nullopt;
    std::string value(Entry_Of(**place).value);
    Erase(*place);
    return value;
  }

  void Clear() override {
    iterators_.clear();
    const auto change = BeginChange();
    elements_.clear();
  }

  bool StartIteration(IterationHandle handle, IterationOrder order) override {
    if (elements_.empty()) return false;
    iterators_.insert_or_assign(handle,
                                C_It<Container>(elements_, order == IterationOrder::Reverse));
    return true;
  }

  bool Next(IterationHandle handle) override {
    const auto iterator = iterators_.find(handle);
    return iterator != iterators_.end() && iterator->second.Next();
  }

  std::optional<ListEntry> Current(IterationHandle handle) const override {
    const auto iterator = iterators_.find(handle);
    if (iterator == iterators_.end() || !iterator->second.Current()) return std::nullopt;
    return Entry_Of(**iterator->second.Current());
  }

 protected:
  using Place = typename Container::const_iterator;

  // Walks from the start, the end or the place found last, whichever is nearest, so that a loop
  // over positions takes one step for each.
  std::optional<Place> PlaceAt(size_t position) {
    if (elements_.empty() || position > elements_.size()) return std::nullopt;
    const auto wanted = static_cast<ptrdiff_t>(position == 0 ? elements_.size() : position);
    const Mark first{1, elements_.begin()};
    const Mark end{std::ssize(elements_) + 1, elements_.end()};
    const Mark nearest =
        std::ranges::min({first, end, lastFound_.value_or(first)}, {},
                         [&](const Mark& mark) { return std::abs(wanted - mark.position); });
    lastFound_ = {wanted, std::next(nearest.place, wanted - nearest.position)};
    return lastFound_->place;
  }

  // Answers the place after it.
  Place Erase(Place place) {
    for (auto& [handle, iterator] : iterators_) iterator.StepOff(place);
    const auto change = BeginChange();
    return elements_.erase(place);
  }

  // Held while the elements change. Only this thread changes them, so it reads without a lock.
  [[nodiscard]] std::unique_lock<std::mutex> BeginChange() {
    lastFound_.reset();
    return std::unique_lock(mutex_);
  }

  Container elements_;
  mutable std::mutex mutex_;

 private:
  struct Mark {
    ptrdiff_t position;
    Place place;
  };

  std::map<IterationHandle, C_It<Container>> iterators_;
  std::optional<Mark> lastFound_;
};

double Number_Of(std::string_view bytes, ValueType type) {
  if (Is_Binary_Integer(type)) return static_cast<double>(Load_Integer(bytes, type));
  if (type == ValueType::Float || type == ValueType::Double) return Load_Floating(bytes, type);
  return Text_To_Double(Normalize_Number_Text(Until_Nul(bytes)));
}

bool Sorts_Before(std::string_view a, std::string_view b, ValueType type) {
  if (Is_Numeric_Type(type) || Is_Date_Or_Time(type)) {
    return std::is_lt(std::weak_order(Number_Of(a, type), Number_Of(b, type)));
  }
  return Without_Final_Zeros(a) < Without_Final_Zeros(b);
}

bool Begins_With(std::string_view element, std::string_view probe) {
  return !Until_Nul(probe).empty() &&
         Without_Final_Zeros(element.substr(0, probe.size())) == Without_Final_Zeros(probe);
}

class CQList final : public Collection<Values> {
 public:
  bool Add(uint16_t position, std::string_view bytes, ValueType type) override {
    const std::optional<Place> before = position == 0 ? std::nullopt : PlaceAt(position);
    const auto change = BeginChange();
    elements_.emplace(before.value_or(elements_.end()), bytes);
    if (!type_) type_ = type;
    hasOneType_ = hasOneType_ && type == type_;
    return true;
  }

  void Clear() override {
    Collection::Clear();
    type_.reset();
    hasOneType_ = true;
  }

  bool Contains(std::string_view bytes) const override {
    return std::ranges::any_of(
        elements_, [&](std::string_view element) { return Begins_With(element, bytes); });
  }

  bool RemoveElement(std::string_view bytes) override {
    const size_t formerSize = elements_.size();
    for (Place place = elements_.begin(); place != elements_.end();) {
      place = Begins_With(*place, bytes) ? Erase(place) : std::next(place);
    }
    return elements_.size() < formerSize;
  }

  bool StartIteration(IterationHandle handle, IterationOrder order) override {
    const bool descends = order == IterationOrder::Descending;
    if ((descends || order == IterationOrder::Ascending) && type_ && hasOneType_) {
      const auto change = BeginChange();
      elements_.sort([&](std::string_view a, std::string_view b) {
        return descends ? Sorts_Before(b, a, *type_) : Sorts_Before(a, b, *type_);
      });
    }
    return Collection::StartIteration(handle, order);
  }

 private:
  std::optional<ValueType> type_;  // of the first value
  bool hasOneType_ = true;
};

class CMap final : public Collection<Pairs> {
 public:
  bool Add(uint16_t, std::string_view bytes, ValueType) override {
    return !Contains(bytes) && SetElement(bytes, bytes) == SetOutcome::Added;
  }

  bool Contains(std::string_view key) const override {
    return elements_.contains(Without_Final_Zeros(key));
  }

  bool RemoveElement(std::string_view key) override {
    const Place place = elements_.find(Without_Final_Zeros(key));
    if (place == elements_.end()) return false;
    Erase(place);
    return true;
  }

  SetOutcome SetElement(std::string_view key, std::string_view value) override {
    const auto change = BeginChange();
    const bool added =
        elements_.insert_or_assign(std::string(Without_Final_Zeros(key)), value).second;
    return added ? SetOutcome::Added : SetOutcome::Replaced;
  }

  std::optional<std::string> ElementValue(std::string_view key) const override {
    const std::lock_guard lock(mutex_);
    const Place place = elements_.find(Without_Final_Zeros(key));
    return place == elements_.end() ? std::nullopt : std::optional(place->second);
  }
};

}  // namespace

std::unique_ptr<C_List> Make_Collection(ListKind kind) {
  if (kind == ListKind::Map) return std::make_unique<CMap>();
  return std::make_unique<CQList>();
}

}  // namespace kiv
