// What a chart takes from its files: colours, panes, and the style of each series. See
// docs/charts.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/chart/model/axis.h"
#include "kiv/chart/model/series_style.h"

namespace kiv::chart {

struct ChartColours {
  Colour background = Rgb(255, 255, 255);
  Colour border = Rgb(200, 205, 214);
  Colour titleText = Rgb(32, 38, 50);
  Colour paneBack = Rgb(255, 255, 255);
  Colour paneBorder = Rgb(222, 226, 233);
  Colour interlaced = kColourNone;  // every other band of the grid
  Colour gridLines = Rgb(236, 239, 244);
  Colour axisLine = Rgb(160, 167, 180);
  Colour axisText = Rgb(84, 92, 108);
  Colour legendText = Rgb(56, 63, 78);
  Colour legendBack = kColourNone;
  Colour rising = Rgb(16, 150, 124);
  Colour falling = Rgb(226, 68, 74);
  Colour tipText = Rgb(255, 255, 255);
  Colour tipBack = Rgb(44, 51, 66);
  Colour tipBorder = Rgb(96, 105, 124);
  Colour crosshair = Rgb(84, 92, 108);
};

struct SeriesLook {
  ChartStyleCode style = ChartStyleCode::Line;
  size_t pane = 0;
  std::optional<Colour> colour;
  double thickness = 1.5;
  bool markers = false;
};

struct PaneLook {
  int size = 0;  // its share of the height
  bool rotated = false;
};

struct Appearance {
  ChartColours colours;
  // Never empty.
  std::vector<Colour> palette{Rgb(38, 110, 220), Rgb(240, 146, 30), Rgb(16, 150, 124),
                              Rgb(150, 84, 200), Rgb(226, 68, 74),  Rgb(30, 170, 205),
                              Rgb(140, 160, 50), Rgb(120, 130, 150)};
  bool legend = true;
  std::array<PaneLook, kMaxPanes> panes;
  std::array<SeriesLook, kMaxSeries> series;
};

struct AppearanceNames {
  std::string appearance;
  std::string palette;
  std::string content;

  friend bool operator==(const AppearanceNames&, const AppearanceNames&) = default;
};

// A program path. The directory ends in its separator.
std::string Normalize_Appearance_Path(std::string_view directory, std::string_view name);

// From "appearance,palette,content", from "appearance,content", or from the model file of that
// name. None when that cannot be read.
std::optional<AppearanceNames> Read_Appearance_Names(std::string_view directory,
                                                     std::string_view specification);

// None when a file that is named cannot be read, or is not XML.
std::optional<Appearance> Read_Appearance(std::string_view directory, const AppearanceNames& names);

// Takes whatever sections the text has. False when it is not XML.
bool Parse_Appearance(std::string_view xml, Appearance& appearance);

}  // namespace kiv::chart
