/*
 * Marks the nodes that stand out as peaks or valleys, and tells which calculated line singles out
 * a node. Recalc_Calc_Lines wipes the marks and walks the whole series for each line that seeks
 * extremes, while Update_Calc_Line_Marks tests only the surroundings of one change. A node has a
 * single mark, so a later line overwrites what an earlier one left there. Mark_Of reads the mark,
 * but works out the first and the last point on request, as these are not stored.
 */
#include "kiv/chart/model/marks.h"

namespace kiv::chart {
namespace {

// The steps that must lead up to a peak, and down from it.
constexpr int kSlopeLength = 4;

// Finds peaks; a valley is a peak of the negated lows.
class PeakFinder {
 public:
  PeakFinder(const ChartSeriesSlot& series, CalcLineKind kind)
      : series_(series), nodes_(series.Nodes()), kind_(kind) {}

  // One pass that remembers the latest top and counts the nodes on both its sides. Heights that
  // climb from 0 to 6 and return to 0 in steps of 1 mark the 6: the two end nodes lack a neighbour
  // and are passed over, which leaves five rising and five falling nodes.
  void MarkAll() const {
    PointGp* candidate = nullptr;
    int rising = 0;
    int falling = 0;
    auto markCandidate = [&] {
      if (candidate && rising > kSlopeLength && falling > kSlopeLength) candidate->mark = kind_;
    };
    for (auto at = nodes_.RealFrom(0); at; at = Next(*at)) {
      if (!Previous(*at) || !Next(*at)) continue;
      const double before = Height(*Previous(*at));
      const double here = Height(*at);
      const double after = Height(*Next(*at));
      // The fall after a top must be strict, so of a level top the last node is the candidate: in
      // 3, 5, 5, 2 it is the second 5.
      if (here >= before && here > after) {
        candidate = &nodes_[*at];
        falling = 0;
      } else if (here <= before && here < after) {
        // A valley ends the falling side, so the candidate before it can be judged now.
        markCandidate();
        candidate = nullptr;
        rising = falling = 0;
      } else {
        ++(here < before ? falling : rising);
      }
    }
    // A series that ends on a fall has no valley to settle its last candidate.
    markCandidate();
  }

  void Update(const NodeChange& change) const {
    const auto before = Previous(change.index);
    // After a removal the following node has moved into the index of the removed one.
    const auto after = change.removed ? nodes_.RealFrom(change.index) : Next(change.index);
    if (!before || !after) return;
    const double here = Height(change.removed ? *change.removed : nodes_[change.index]);
    if (here < Height(*before) || here <= Height(*after)) return;

    size_t candidate = change.index;
    if (change.removed) {
      if (change.removed->mark == CalcLineKind::None) return;
      // With a marked top gone, its higher neighbour may take over; of equal neighbours the later
      // one is tried.
      candidate = Height(*after) >= Height(*before) ? *after : *before;
    }
    // The earlier side is tested first; if it fails, the nodes on the later side keep their marks.
    if (SlopesAway(candidate, &PeakFinder::Previous) && SlopesAway(candidate, &PeakFinder::Next)) {
      nodes_[candidate].mark = kind_;
    }
  }

 private:
  using Step = std::optional<size_t> (PeakFinder::*)(size_t) const;

  std::optional<size_t> Previous(size_t index) const { return nodes_.RealBefore(index); }
  std::optional<size_t> Next(size_t index) const { return nodes_.RealFrom(index + 1); }
  double Height(size_t index) const { return Height(nodes_[index]); }
  double Height(const PointGp& node) const {
    return kind_ == CalcLineKind::Peaks ? series_.HighOf(node) : -series_.LowOf(node);
  }

  // The nodes on the slope lose their marks, even if it proves too short.
  bool SlopesAway(size_t from, Step step) const {
    for (int i = 0; i < kSlopeLength; ++i) {
      const auto to = (this->*step)(from);
      if (!to || Height(*to) > Height(from)) return false;
      nodes_[*to].mark = CalcLineKind::None;
      from = *to;
    }
    return true;
  }

  const ChartSeriesSlot& series_;
  const PointList& nodes_;
  CalcLineKind kind_;
};

bool Seeks_Extremes(const ChartCalcLine& line) {
  return line.kind == CalcLineKind::Peaks || line.kind == CalcLineKind::Valleys;
}

}  // namespace

void Recalc_Calc_Lines(ChartSeriesSlot& series) {
  const PointList& nodes = series.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].mark = CalcLineKind::None;
  for (const ChartCalcLine& line : series.calcLines) {
    if (Seeks_Extremes(line)) PeakFinder(series, line.kind).MarkAll();
  }
}

void Update_Calc_Line_Marks(ChartSeriesSlot& series, const NodeChange& change) {
  for (const ChartCalcLine& line : series.calcLines) {
    if (Seeks_Extremes(line)) PeakFinder(series, line.kind).Update(change);
  }
}

const ChartCalcLine* Mark_Of(const ChartSeriesSlot& series, size_t index) {
  const PointList& nodes = series.Nodes();
  // Without this test a mirror ahead of the first real node would pass for the first point, since
  // RealBefore finds nothing there either.
  if (nodes[index].mirror) return nullptr;
  const ChartCalcLine* marking = nullptr;
  for (const ChartCalcLine& line : series.calcLines) {
    if ((Seeks_Extremes(line) && nodes[index].mark == line.kind) ||
        (line.kind == CalcLineKind::FirstPoint && !nodes.RealBefore(index)) ||
        (line.kind == CalcLineKind::LastPoint && !nodes.RealFrom(index + 1))) {
      marking = &line;
    }
  }
  return marking;
}

}  // namespace kiv::chart
