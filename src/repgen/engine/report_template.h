// A report template (".fr3"). docs/report-templates.md says what of the format is understood.
// Lengths are in 1/96 inch.
#pragma once

#include <QFont>
#include <QRectF>
#include <QRgb>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "repgen/engine/engine_error.h"

namespace kiv::repgen {

inline constexpr double kUnitsPerInch = 96;
inline constexpr double kUnitsPerMillimetre = kUnitsPerInch / 25.4;

// A text or a picture on a band.
struct View {
  pugi::xml_node node;
  std::string name;
  bool isPicture = false;
  QRectF area;
  // Literal text with [key."field"] in it.
  std::string text;
  QFont font;
  QRgb colour = 0;
};

enum class BandKind {
  ReportTitle,
  PageHeader,
  Header,
  MasterData,
  Footer,
  ReportSummary,
  PageFooter
};

struct Band {
  pugi::xml_node node;
  BandKind kind{};
  std::string name;
  double top = 0;
  double height = 0;
  // For a data band: the data set whose rows it shows.
  std::string dataSet;
  std::vector<View> views;
};

struct PageDesign {
  QSizeF paper;
  QMarginsF margins;
  // From top to bottom.
  std::vector<Band> bands;
};

struct Query {
  std::string name;
  std::string file;
};

// The printing choices that the template itself holds. The mode and the sheet are the codes of
// print_names.h.
struct PrintSettings {
  std::string printer = "Default";
  int mode = 0;
  int sheet = 0;
};

class ReportTemplate {
 public:
  // Throws EngineError for what is not a template at all.
  explicit ReportTemplate(std::string_view bytes);

  const std::vector<Query>& Queries() const { return queries_; }
  const std::vector<PageDesign>& Pages() const { return pages_; }
  PrintSettings Printing() const;
  const CollectedErrors& Skipped() const { return skipped_; }

  // The designer changes the nodes themselves, so that what we do not understand is kept, and then
  // has everything read again.
  void Reread();
  std::string Bytes() const;

 private:
  void ReadPage(pugi::xml_node node);
  Band ReadBand(pugi::xml_node node, BandKind kind);
  void Skip(pugi::xml_node node);

  std::unique_ptr<pugi::xml_document> document_;
  std::vector<Query> queries_;
  std::vector<PageDesign> pages_;
  CollectedErrors skipped_;
};

// Writes the font into a view's attributes.
void Set_View_Font(pugi::xml_node view, const QFont& font);
pugi::xml_attribute Attribute_Of(pugi::xml_node node, const char* name);

}  // namespace kiv::repgen
