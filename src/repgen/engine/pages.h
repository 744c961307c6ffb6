// The prepared report: pages of placed texts and pictures. The preview, the printer and every
// export draw from these.
#pragma once

#include <QImage>
#include <functional>
#include <optional>

#include "repgen/engine/report_template.h"

class QPainter;

namespace kiv::repgen {

struct PlacedView {
  // Of the template, which must outlive the pages.
  const View* view;
  QRectF area;
  QString text;
  // The text is one numeric value of the data.
  bool numeric = false;
  QImage picture;
};

struct Page {
  QSizeF size;
  std::vector<PlacedView> views;
};

using Pages = std::vector<Page>;

struct ReportSources {
  // Nothing when the file cannot be read.
  std::function<std::optional<std::string>(const std::string& file)> dataFile;
  // A null image when the view has none.
  std::function<QImage(const View&)> picture;
};

// Throws EngineError when a data file that the template uses cannot be read.
Pages Prepare_Pages(const ReportTemplate& design, const ReportSources& sources,
                    CollectedErrors& errors);

void Paint_Page(QPainter& painter, const Page& page);
void Paint_View(QPainter& painter, const PlacedView& placed);

}  // namespace kiv::repgen
