// The statements on other programs' records: remote queries and published tables.
#pragma once

#include <optional>

#include "builder/files.h"

namespace kiv::builder {

// A tree of conditions on the fields of a view. The comparisons are = # < > { and }.
struct Filter {
  Operands pieces;
};

// With `enabled`, the condition only counts while that is above 0.
Filter Where(const ViewHandle& view, uint16_t field, char comparison, const Expr& value,
             const std::optional<Expr>& enabled = {});
Filter Both(const Filter& a, const Filter& b);
Filter Either(const Filter& a, const Filter& b);

struct KeyCondition {
  char comparison;
  Exprs values;
};

struct KeyConditions {
  KeyHandle key;
  KeyCondition start;
  std::optional<KeyCondition> bound{};
};

struct Query {
  ViewHandle view;
  std::optional<ViewHandle> alias{};
  bool loopback = false;
  std::optional<Expr> sharedCode{};
  std::optional<Expr> names{};
  bool emptyFirst = true;
  bool sendAgain = false;
  std::optional<Expr> pageSize{};
  std::optional<KeyConditions> keys{};
  std::optional<Filter> filter{};
  std::optional<Expr> wanted{};
};

enum class QueryEvent : char {
  End = 'T',
  Page = 'S',
  Adding = 'B',
  Added = 'A',
  Modified = 'R',
  Deleted = 'E',
  Failed = 'C',
};

// Sent to the program's server.
void Request(Code& code, const Query& query, const Block& onFailure = {});
// For the query that was sent last.
void On_Query(Code& code, QueryEvent event, const Block& handler);
void Next_Page(Code& code, const ViewHandle& view, const Block& onFailure = {});

// Starts all published tables.
void Rebuild_Tables(Code& code, const Block& whenArrived);

}  // namespace kiv::builder
