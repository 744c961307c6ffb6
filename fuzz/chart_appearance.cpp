// A chart's appearance, palette or content file.
#include "kiv/chart/model/chart_model.h"

// Parses the bytes as an appearance and, if they are accepted, applies it to a model of kMaxSeries
// series, shares out pane heights and asks for each colour.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::chart;
  Appearance appearance;
  if (!Parse_Appearance({reinterpret_cast<const char*>(data), size}, appearance)) return 0;
  ChartModel model;
  model.SetAppearance(appearance);
  model.SetSeriesCount(kMaxSeries);
  model.DistributePaneHeights();
  for (size_t series = 0; series < kMaxSeries; ++series) model.SeriesColour(series);
  return 0;
}
