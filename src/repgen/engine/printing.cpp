/*
 * Prepared pages are laid out on sheets of paper and then painted on a paged device, which may be
 * a printer. Impose chooses a sheet size for each page and turns the page list into sheets, each
 * with the placements of whole, partial or scaled pages. Print_Pages then sets the device up for
 * each sheet and paints its placements. Send_To_Printer only finds and prepares the printer before
 * handing over to Print_Pages. Sizes and origins stay in 1/96 inch until the painter's transform
 * turns them into dots.
 */
#include "repgen/engine/printing.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/code_page.h"

namespace kiv::repgen {
namespace {

// Paper sizes are given in whole millimetres or points, so equal ones may differ by this much.
constexpr double kSlack = 2 * kUnitsPerMillimetre;

// The page is borrowed from the Pages given to Impose, which must outlive the sheets. The origin
// is where the page's top left corner lies on the sheet, and is negative when a split page begins
// on an earlier sheet.
struct Placement {
  const Page* page;
  QPointF origin;
  double scale = 1;
};

struct Sheet {
  QSizeF size;
  std::vector<Placement> placements;
};

// The slack is added once to the whole room: pages of 210 mm on 419 mm give (419 + 2) / 210, so 2
// rather than 1. The result is 0 when not even one fits.
int Times_It_Fits(double length, double room) { return static_cast<int>((room + kSlack) / length); }
// The slack works the other way here: 421 mm on sheets of 210 mm is ceil(419 / 210) = 2, not a
// third sheet for the last millimetre. The result is at least 1, so even a tiny page gets a sheet.
int Times_It_Takes(double length, double room) {
  return std::max(static_cast<int>(std::ceil((length - kSlack) / room)), 1);
}

// The paper is turned whichever way serves the mode better.
QSizeF Sheet_Size(QSizeF page, const IfrxPrintOptions& options) {
  const QPageSize::PageSizeId id = QPageSize::id(options.sheet);
  if (options.mode == PrintMode::Default || options.sheet == 0 || id == QPageSize::Custom)
    return page;
  // A larger merit is better. Split counts sheets, negated so that fewer wins; Join counts the
  // pages on one sheet; Scale takes the width the page would get. Splitting a 420 x 297 mm page on
  // A4 scores -2 upright and -4 turned, so upright is chosen.
  auto merit = [&](QSizeF sheet) -> double {
    switch (options.mode) {
      case PrintMode::Split:
        return -Times_It_Takes(page.width(), sheet.width()) *
               Times_It_Takes(page.height(), sheet.height());
      case PrintMode::Join:
        return Times_It_Fits(page.width(), sheet.width()) *
               Times_It_Fits(page.height(), sheet.height());
      default: return page.scaled(sheet, Qt::KeepAspectRatio).width();
    }
  };
  const QSizeF upright = QPageSize::size(id, QPageSize::Inch) * kUnitsPerInch;
  // On a tie the paper stays upright, because only a strictly better merit turns it.
  return merit(upright.transposed()) > merit(upright) ? upright.transposed() : upright;
}

// Sheets come out row by row, left to right. Each holds the same whole page, shifted back by the
// sheets before it, so that its own part falls on the paper.
void Split(const Page& page, QSizeF size, std::vector<Sheet>& sheets) {
  for (int row = 0; row < Times_It_Takes(page.size.height(), size.height()); ++row) {
    for (int column = 0; column < Times_It_Takes(page.size.width(), size.width()); ++column) {
      sheets.push_back({size, {{&page, {-column * size.width(), -row * size.height()}}}});
    }
  }
}

void Join(const Page& page, QSizeF size, std::vector<Sheet>& sheets) {
  // At least 1, because the place is divided by it below. The count down may stay 0; the sheet
  // then counts as full at once and each page gets its own.
  const size_t across = std::max(Times_It_Fits(page.size.width(), size.width()), 1);
  const size_t down = Times_It_Fits(page.size.height(), size.height());
  // A page of another size also starts a new sheet, since the grid is worked out for one size.
  // front() is valid because a new sheet gets its first placement before this function returns.
  if (sheets.empty() || sheets.back().placements.size() >= across * down ||
      sheets.back().placements.front().page->size != page.size) {
    sheets.push_back({size});
  }
  const size_t place = sheets.back().placements.size();
  // Places fill a row before the next one: with two across, place 3 is row 1, column 1.
  const size_t row = place / across;
  sheets.back().placements.push_back(
      {&page, {place % across * page.size.width(), row * page.size.height()}});
}

std::vector<Sheet> Impose(const Pages& pages, const IfrxPrintOptions& options) {
  std::vector<Sheet> sheets;
  for (const Page& page : pages) {
    const QSizeF size = Sheet_Size(page.size, options);
    if (options.mode == PrintMode::Split) {
      Split(page, size, sheets);
    } else if (options.mode == PrintMode::Join) {
      Join(page, size, sheets);
    } else {
      // In Default mode the sheet is the page's own size, so the scale is 1. Scale mode enlarges
      // as well as shrinks, and keeps the proportions.
      const double scale = page.size.scaled(size, Qt::KeepAspectRatio).width() / page.size.width();
      sheets.push_back({size, {{&page, {}, scale}}});
    }
  }
  return sheets;
}

// The size is given upright and the orientation does the turning, so a landscape sheet is not
// turned twice.
void Set_Sheet(QPagedPaintDevice& device, QSizeF size) {
  const bool landscape = size.width() > size.height();
  const QSizeF upright = (landscape ? size.transposed() : size) / kUnitsPerMillimetre;
  device.setPageSize(QPageSize(upright, QPageSize::Millimeter));
  device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  device.setPageMargins({});
}

}  // namespace

void Print_Pages(const Pages& pages, const IfrxPrintOptions& options, QPagedPaintDevice& device) {
  QPainter painter;
  for (const Sheet& sheet : Impose(pages, options)) {
    Set_Sheet(device, sheet.size);
    // The sheet must be set before its page begins. The first sheet begins the painter; later ones
    // only ask the device for a new page.
    if (!(painter.isActive() ? device.newPage() : painter.begin(&device)))
      throw EngineError("The page could not be begun");
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double dotsPerUnit = device.logicalDpiX() / kUnitsPerInch;
    for (const auto& [page, origin, scale] : sheet.placements) {
      // The last operation applies first: a point is scaled, then moved by the origin, then turned
      // into dots. The origin is therefore not scaled with the page.
      painter.setTransform(QTransform::fromScale(dotsPerUnit, dotsPerUnit)
                               .translate(origin.x(), origin.y())
                               .scale(scale, scale));
      Paint_Page(painter, *page);
    }
  }
  // Without any pages the painter was never begun, so end() returns false and this throws.
  if (!painter.end()) throw EngineError("The document could not be finished");
}

void Send_To_Printer(const Pages& pages, const IfrxPrintOptions& options) {
  const QPrinterInfo chosen =
      Equal_Ignoring_Case(options.printer, "default")
          ? QPrinterInfo::defaultPrinter()
          : QPrinterInfo::printerInfo(QString::fromStdString(options.printer));
  if (chosen.isNull()) throw EngineError("There is no printer " + options.printer);
  QPrinter printer(chosen, QPrinter::HighResolution);
  // Puts the origin at the corner of the paper instead of the printable area, as the placements
  // assume.
  printer.setFullPage(true);
  printer.setDocName(QString::fromStdString(options.jobName));
  Print_Pages(pages, options, printer);
  if (printer.printerState() == QPrinter::Error) throw EngineError("The printer reported an error");
}

}  // namespace kiv::repgen
