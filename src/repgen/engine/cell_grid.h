// The texts of a report as rows and columns, for the exports that have no free positions.
#pragma once

#include <map>

#include "repgen/engine/pages.h"

namespace kiv::repgen {

struct Cell {
  QString text;
  std::optional<double> number;
  bool bold = false;
};

// A column for each distinct left edge, and a row for each distinct top on each page.
struct CellGrid {
  explicit CellGrid(const Pages& pages);

  double ColumnWidth(size_t column) const { return edges[column + 1] - edges[column]; }
  size_t ColumnCount() const { return edges.size() - 1; }

  // The columns' left edges, and the last one's right edge.
  std::vector<int> edges;
  std::vector<std::map<size_t, Cell>> rows;
};

}  // namespace kiv::repgen
