#include "repgen/engine/cell_grid.h"

#include <QRegularExpression>
#include <set>

namespace kiv::repgen {
namespace {

constexpr int kNarrowestLastColumn = 64;

// With '.' for the point and ',' between thousands. Beyond 15 digits a sheet would change it.
std::optional<double> Number_Of(const PlacedView& placed) {
  constexpr int kExactDigits = 15;
  static const QRegularExpression kNumber(
      R"(^([-+]?) *((?:\d{1,3}(?:,\d{3})+|\d*)(?:\.\d*)?)(-?)$)");
  if (!placed.numeric) return std::nullopt;
  const QRegularExpressionMatch match = kNumber.match(placed.text.trimmed());
  const QString digits = match.captured(2).remove(',');
  bool valid = false;
  const double number = digits.toDouble(&valid);
  if (!valid || digits.size() - digits.count('.') > kExactDigits) return std::nullopt;
  return match.captured(1) == "-" || match.captured(3) == "-" ? -number : number;
}

}  // namespace

CellGrid::CellGrid(const Pages& pages) {
  std::set<int> lefts;
  int right = 0;
  for (const Page& page : pages) {
    for (const PlacedView& placed : page.views) {
      if (placed.text.isEmpty()) continue;
      lefts.insert(qRound(placed.area.left()));
      right = std::max(right, qRound(placed.area.right()));
    }
  }
  edges.assign(lefts.begin(), lefts.end());
  edges.push_back(edges.empty() ? 0 : std::max(right, edges.back() + kNarrowestLastColumn));

  for (const Page& page : pages) {
    std::map<int, std::map<size_t, Cell>> lines;
    for (const PlacedView& placed : page.views) {
      if (placed.text.isEmpty()) continue;
      const size_t column =
          std::ranges::lower_bound(edges, qRound(placed.area.left())) - edges.begin();
      Cell& cell = lines[qRound(placed.area.top())][column];
      // Two views in one place share its cell.
      cell = cell.text.isEmpty() ? Cell{placed.text, Number_Of(placed), placed.view->font.bold()}
                                 : Cell{cell.text + ' ' + placed.text};
    }
    for (auto& [top, line] : lines) rows.push_back(std::move(line));
  }
}

}  // namespace kiv::repgen
