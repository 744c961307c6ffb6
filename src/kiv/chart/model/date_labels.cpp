/*
 * Walks the nodes of a date axis once and decides which get a label and in what detail. The
 * spacing follows from the point count and the pixel width; new years, months, days and hours are
 * then weighed against the distance to the latest label. Visit gets a detail from one of the
 * Choose functions and hands it to TryLabel, which drops repeated texts. They share the anchor,
 * the label from which the distance is counted.
 */
#include "kiv/chart/model/date_labels.h"

#include <chrono>
#include <cmath>
#include <set>

namespace kiv::chart {
namespace {

constexpr size_t kLongestFormat = 18;
constexpr int kPixelsPerCharacter = 10;
constexpr int kWidestLabel = 70;
constexpr size_t kMostIntradayDays = 4;
constexpr double kLongDay = 0.8;
constexpr int kEarlyInMonth = 5;
constexpr int kMiddleOfMonth = 15;
constexpr int kLateInMonth = 26;

// From the first `opening` letter to the last `preferred` one, or else to the last `closing` one.
std::string Cut_Format(std::string_view format, char opening, char closing, char preferred,
                       std::string_view fallback) {
  size_t start = format.find(opening);
  if (start == format.npos) return std::string(fallback);
  size_t last = format.rfind(preferred);
  if (last == format.npos || last < start) {
    // In "dd/MM/yyyy" the preferred d lies before the opening M. The cut then starts at that d and
    // ends at the last M, which gives "d/MM".
    start = std::min(start, last);
    last = format.rfind(closing);
    if (last == format.npos) last = format.rfind(opening);
  }
  if (last < start) return std::string(fallback);
  return std::string(format.substr(start, std::min(last - start + 1, kLongestFormat)));
}

// From 1 to 366, or -1 for what is no date. Day 60 is 29 February in a leap year and 1 March in
// another, and every later day of the year names two dates a day apart.
int Day_Of_Year(const DateTimeParts& date) {
  if (!date.IsValid()) return -1;
  const std::chrono::year year(date.year);
  const std::chrono::sys_days day =
      year / std::chrono::month(date.month) / std::chrono::day(date.day);
  return (day - std::chrono::sys_days(year / std::chrono::January / 1)).count() + 1;
}

// Walks the nodes once. A label that turns out too close to a more telling one is withdrawn.
class LabelChooser {
 public:
  LabelChooser(const PointList& nodes, const LabelledStretch& stretch, const ChartAxis& axis,
               const DateFormatter& format)
      : nodes_(nodes),
        stretch_(stretch),
        axis_(axis),
        format_(format),
        formats_(Setup_Label_Formats(axis.numberFormat)),
        span_(nodes[stretch.end - 1].X() - nodes[stretch.first].X()) {
    const auto length = format(nodes[stretch.end - 1].labelDate, Point_Label_Format(axis)).size();
    const int labelWidth = std::clamp(kPixelsPerCharacter * static_cast<int>(length),
                                      kPixelsPerCharacter, kWidestLabel);
    const size_t count = stretch.pointCount;
    // With 100 points, 700 pixels and labels 70 wide there are 11 slots. The integer division 100
    // / (100 / 11 + 1) gives 10 labels, so the usual gap is 10 nodes, and the minimum is 100 / 11,
    // about 9.1.
    const size_t slots = std::max(stretch.width, 0) / labelWidth + 1;
    const size_t labelCount = std::max<size_t>(count / (count / slots + 1), 1);
    minimumGap_ = count / (static_cast<double>(stretch.width) / labelWidth + 1);
    usualGap_ = static_cast<double>(count) / labelCount;
    roomForAll_ = count < slots;
    intraday_ = axis.valueType != ChartValueType::Date && !SpansManyDays();
  }

  std::vector<DateLabel> Choose() {
    for (index_ = stretch_.first; index_ < stretch_.end; ++index_) Visit();
    std::vector<DateLabel> shown;
    // Withdrawn labels stay in labels_ until here, since the anchors and marks refer to labels by
    // index.
    for (const Label& label : labels_) {
      if (label.shown) shown.push_back({nodes_[label.index].X(), label.text});
    }
    return shown;
  }

 private:
  struct Label {
    size_t index;
    DateTimeParts date;
    std::string text;
    bool shown = true;
  };

  // The latest label, the nodes since, and its detail.
  struct Anchor {
    std::optional<size_t> label;
    size_t gap = 0;
    Granularity granularity = kTime;
  };

  using Choice = std::optional<Granularity>;

  bool SpansManyDays() const {
    if (span_ < kMostIntradayDays) return false;
    std::set<int> daysOfYear;
    // Each step jumps to the first node of the next day, or at least one node on, and the search
    // ends once a fifth day is found.
    for (size_t i = stretch_.first; i < stretch_.end && daysOfYear.size() <= kMostIntradayDays;
         i = std::max(i + 1, nodes_.LowerBound(std::floor(nodes_[i].X()) + 1))) {
      daysOfYear.insert(Day_Of_Year(Split_Ole_Date(nodes_[i].X())));
    }
    return daysOfYear.size() > kMostIntradayDays;
  }

  bool IsLast() const { return index_ + 1 == stretch_.end; }
  bool MustLabel() const { return IsLast() && axis_.labelsLastPoint; }
  bool IsCloserThan(double gap) const { return anchor_.label && anchor_.gap < gap; }
  void WithdrawAnchor() { labels_[*anchor_.label].shown = false; }
  DateTimeParts AnchorDate() const {
    return anchor_.label ? labels_[*anchor_.label].date : DateTimeParts{};
  }

  void Visit() {
    date_ = Split_Ole_Date(nodes_[index_].X());
    if (MustLabel() && IsCloserThan(minimumGap_)) {
      WithdrawAnchor();
      // The distance now runs from the label before. With labels at nodes 0 and 10 and the last
      // node at 13, the gaps of 3 and 10 add up to 13.
      anchor_ = {former_.label, anchor_.gap + former_.gap, former_.granularity};
      // If no label is left, the node is treated as the first one.
      previous_ = anchor_.label ? std::optional(AnchorDate()) : std::nullopt;
    }
    Choice choice = !previous_ ? ChooseFirst() : intraday_ ? ChooseIntraday() : ChooseByDays();
    if (!choice && MustLabel()) choice = intraday_ ? kTime : DayOrMonth();
    if (!choice || !TryLabel(*choice)) ++anchor_.gap;
    previous_ = date_;
  }

  bool TryLabel(Granularity granularity) {
    std::string text = format_(nodes_[index_].X(), formats_[granularity]);
    // Two nodes of one day would both read "15", for instance. The later one goes without a label,
    // unless it must have one; then the earlier gives way.
    if (anchor_.label && text == format_(lastDate_, formats_[granularity])) {
      if (!MustLabel()) return false;
      WithdrawAnchor();
    }
    former_ = anchor_;
    // The size is the index of the label pushed below, and the next node is one node away.
    anchor_ = {labels_.size(), 1, granularity};
    lastDate_ = nodes_[index_].X();
    labels_.push_back({index_, date_, std::move(text)});
    return true;
  }

  Choice ChooseFirst() const {
    // After the 26th a new month is near and its label will name the month, so the day is enough.
    if (!intraday_) return date_.day > kLateInMonth ? kDay : kMonthAndDay;
    DateParts today;
    Date_Split(Date_Today(), today);
    const bool isToday =
        date_.year == today.year && date_.month == today.month && date_.day == today.day;
    return span_ <= kLongDay && isToday ? kTime : kDayAndTime;
  }

  Choice ChooseIntraday() {
    if (date_.day != previous_->day) {
      if (IsCloserThan(usualGap_)) WithdrawAnchor();
      return kDayAndTime;
    }
    const bool isNotable = date_.hour != previous_->hour || IsLast();
    // With a usual gap of 10 and a minimum of 9.1, a node 10 places on is labelled only at a new
    // hour or at the end, and one 11 places on in any case.
    if (anchor_.gap > usualGap_ || (isNotable && anchor_.gap > minimumGap_)) return kTime;
    return std::nullopt;
  }

  Choice ChooseByDays() {
    if (date_.year != previous_->year) {
      if (IsCloserThan(minimumGap_)) {
        // A label that has itself displaced another for a new year is not displaced in turn.
        if (anchor_.label == yearMark_) return std::nullopt;
        WithdrawAnchor();
        yearMark_ = labels_.size();
        return kYearAndMonth;
      }
      if (anchor_.gap > minimumGap_) return kYearAndMonth;
    }
    return date_.month != previous_->month ? ChooseNewMonth() : ChooseWithinMonth();
  }

  Choice ChooseNewMonth() {
    if (IsCloserThan(usualGap_)) {
      if (anchor_.label == monthMark_) return std::nullopt;
      // Between the minimum and the usual gap both labels stay.
      if (IsCloserThan(minimumGap_)) WithdrawAnchor();
      monthMark_ = labels_.size();
    }
    return kMonthAndDay;
  }

  Choice ChooseWithinMonth() {
    const int anchorDay = AnchorDate().day;
    if (anchor_.label && date_.day >= kMiddleOfMonth && anchorDay < kMiddleOfMonth) {
      if (!IsCloserThan(usualGap_)) return DayOrMonth();
      if (anchor_.label == monthMark_ || anchorDay < kEarlyInMonth) return std::nullopt;
      // With a usual gap of 10, a label on the 12th gives way to the 15th three nodes later. If
      // the old label named the month, the new one does so in its place.
      WithdrawAnchor();
      return anchor_.granularity == kMonthAndDay ? kMonthAndDay : DayOrMonth();
    }
    const bool tooSoon = anchor_.gap <= minimumGap_ || (!IsLast() && anchor_.gap <= usualGap_);
    // The last node needs only the minimum gap, and where there is room for every node the gaps do
    // not count.
    if (tooSoon && !roomForAll_) return std::nullopt;
    return DayOrMonth();
  }

  // A bare day is clear only while the latest label lies in the same month.
  Granularity DayOrMonth() const { return date_.month != AnchorDate().month ? kMonthAndDay : kDay; }

  const PointList& nodes_;
  const LabelledStretch& stretch_;
  const ChartAxis& axis_;
  const DateFormatter& format_;
  const LabelFormats formats_;
  const double span_;
  double minimumGap_ = 0;  // in nodes
  double usualGap_ = 0;
  bool roomForAll_ = false;
  bool intraday_ = false;

  size_t index_ = 0;
  DateTimeParts date_;
  std::optional<DateTimeParts> previous_;
  std::vector<Label> labels_;
  Anchor anchor_;
  Anchor former_{.gap = 1};
  double lastDate_ = 0;
  std::optional<size_t> yearMark_;  // labels that the next year or month may not displace
  std::optional<size_t> monthMark_;
};

}  // namespace

LabelFormats Setup_Label_Formats(std::string_view axisFormat) {
  // The order is that of Granularity, by which TryLabel picks the pattern. "dd/MM/yyyy HH:mm"
  // gives "HH:mm" for the time and "M/yyyy" for year and month.
  return {Cut_Format(axisFormat, 'H', 'm', 's', "HH:mm"),
          Cut_Format(axisFormat, 'd', 'd', 'm', "d HH:mm"),
          Cut_Format(axisFormat, 'd', 'd', '\0', "d"),
          Cut_Format(axisFormat, 'M', 'M', 'd', "MMM-d"),
          Cut_Format(axisFormat, 'y', 'y', 'M', "yyyy-MMM")};
}

std::string_view Point_Label_Format(const ChartAxis& axis) {
  if (!axis.numberFormat.empty()) return axis.numberFormat;
  return axis.valueType == ChartValueType::Date ? "dd/MM/yyyy" : "dd/MM/yyyy HH:mm";
}

std::vector<DateLabel> Compute_Date_Labels(const PointList& nodes, const LabelledStretch& stretch,
                                           const ChartAxis& axis, const DateFormatter& format) {
  // The chooser reads the last node of the stretch while it is constructed, so an empty stretch
  // has to stop here.
  if (stretch.first >= stretch.end) return {};
  return LabelChooser(nodes, stretch, axis, format).Choose();
}

}  // namespace kiv::chart
