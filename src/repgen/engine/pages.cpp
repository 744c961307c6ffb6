/*
 * Turns a template and its data into pages of placed views, and paints such pages. Prepare_Pages
 * runs a Flow for each page design; the Flow decides where bands stand and when a new page begins,
 * and has a Filler put in their texts and pictures. One Filler serves all designs, so data sets,
 * cut texts and pictures are kept from one to the next. The two classes meet in the Cursor: Flow
 * moves its row, and the fields of the texts read whatever row it is on.
 */
#include "repgen/engine/pages.h"

#include <fmt/format.h>

#include <QPainter>
#include <map>

#include "repgen/engine/data_set.h"

namespace kiv::repgen {
namespace {

// A data set is on its first row, except while its band goes through it.
struct Cursor {
  DataSet data;
  size_t row = 0;
};

// A view's text, cut into literals that are each followed by a field or by nothing.
struct TextPiece {
  std::string literal;
  // Null for a last literal without a field, and for a field that could not be bound; then only
  // the literal is printed.
  const Cursor* cursor = nullptr;
  size_t column = 0;
};

// Fills the views of bands with their data.
class Filler {
 public:
  Filler(const ReportTemplate& design, const ReportSources& sources, CollectedErrors& errors)
      : design_(design), sources_(sources), errors_(errors) {}

  // Opens a data set on first use and gives the same Cursor ever after. A name unknown to the
  // template is noted and gives null, but a data file that cannot be read ends the whole
  // preparation.
  Cursor* Open(const std::string& name) {
    if (const auto open = cursors_.find(name); open != cursors_.end()) return &open->second;
    const auto query = std::ranges::find(design_.Queries(), name, &Query::name);
    if (query == design_.Queries().end()) {
      errors_.Add(fmt::format("Unknown data set {}", name));
      return nullptr;
    }
    const auto bytes = sources_.dataFile(query->file);
    if (!bytes) throw EngineError(fmt::format("The data file {} could not be opened", query->file));
    // Elements of a std::map stay where they are as others are added, so text pieces can keep
    // pointers to their cursors.
    return &cursors_.emplace(name, Cursor{DataSet(*bytes)}).first->second;
  }

  void Place(const Band& band, QPointF origin, Page& page) {
    for (const View& view : band.views) {
      PlacedView placed{.view = &view, .area = view.area.translated(origin)};
      view.isPicture ? FillPicture(placed) : FillText(placed);
      // A view left with neither text nor picture is dropped, though its band takes up its full
      // height all the same.
      if (!placed.text.isEmpty() || !placed.picture.isNull())
        page.views.push_back(std::move(placed));
    }
  }

 private:
  void FillPicture(PlacedView& placed) {
    // Null images are kept too, so the source is asked once for each view and not for each row.
    const auto [picture, isNew] = pictures_.try_emplace(placed.view);
    if (isNew) picture->second = sources_.picture(*placed.view);
    placed.picture = picture->second;
  }

  void FillText(PlacedView& placed) {
    const auto [pieces, isNew] = texts_.try_emplace(placed.view);
    if (isNew) pieces->second = Compile(placed.view->text);
    std::string text;
    for (const auto& [literal, cursor, column] : pieces->second) {
      text += literal;
      if (cursor == nullptr) continue;
      const DataValue& value = cursor->data.At(cursor->row, column);
      text += value.text;
      // Numeric only if a single unquoted field is the whole text: a literal before it, or a
      // second piece after it, makes the view plain text.
      placed.numeric = !value.quoted && literal.empty() && pieces->second.size() == 1;
    }
    std::erase(text, '\r');
    placed.text = QString::fromStdString(text);
  }

  // Cuts "Sum [d."x"] net" into "Sum " with the field x, and " net" with none. A bracket that is
  // never closed leaves the rest of the text as a literal.
  std::vector<TextPiece> Compile(std::string_view text) {
    std::vector<TextPiece> pieces;
    while (!text.empty()) {
      const size_t open = text.find('[');
      // A column's name may hold brackets of its own.
      const size_t name = text.find(".\"", open);
      const size_t close =
          name < text.find(']', open) ? text.find("\"]", name + 2) + 1 : text.find(']', open);
      // The search for the end of a quoted name adds 1 to step from the quote to the bracket; when
      // nothing is found, npos + 1 wraps round to 0.
      if (open == text.npos || close == text.npos || close == 0) {
        pieces.push_back({std::string(text)});
        break;
      }
      Bind(text.substr(open + 1, close - open - 1),
           pieces.emplace_back(TextPiece{std::string(text.substr(0, open))}));
      text.remove_prefix(close + 1);
    }
    return pieces;
  }

  void Bind(std::string_view expression, TextPiece& piece) {
    const size_t dot = expression.find(".\"");
    if (dot == expression.npos)
      return errors_.Add(fmt::format("Unknown expression [{}]", expression));
    const Cursor* cursor = Open(std::string(expression.substr(0, dot)));
    // Data without any columns leaves the field blank, with no error noted.
    if (cursor == nullptr || !cursor->data.HasColumns()) return;
    // In Sales."Total" the dot is at 5 and the length is 13, so the name starts at 7 and has 13 -
    // 5 - 3 = 5 characters, without the closing quote.
    const auto column =
        cursor->data.Column(expression.substr(dot + 2, expression.size() - dot - 3));
    if (!column) return errors_.Add(fmt::format("Unknown column [{}]", expression));
    piece.cursor = cursor;
    piece.column = *column;
  }

  const ReportTemplate& design_;
  const ReportSources& sources_;
  CollectedErrors& errors_;
  std::map<std::string, Cursor> cursors_;
  std::map<const View*, std::vector<TextPiece>> texts_;
  std::map<const View*, QImage> pictures_;
};

// Flows the bands of one page design down as many pages as they need.
class Flow {
 public:
  Flow(const PageDesign& design, Filler& filler, Pages& pages)
      : design_(design), filler_(filler), pages_(pages) {
    bottom_ = design.paper.height() - design.margins.bottom();
    // Room for all page footers is set aside beforehand, so that rows never reach into them.
    for (const Band& band : design.bands) {
      if (band.kind == BandKind::PageFooter) bottom_ -= band.height;
    }
  }

  // Bands go in the order of the template: headers and footers once where they stand, master data
  // once for each row. Summaries wait until all of these are done, wherever the template has them.
  void Run() {
    BeginPage(/*withTitle=*/true);
    for (const Band& band : design_.bands) {
      if (band.kind == BandKind::MasterData) AddRows(band);
      if (band.kind == BandKind::Header || band.kind == BandKind::Footer) Add(band);
    }
    for (const Band& band : design_.bands) {
      if (band.kind == BandKind::ReportSummary) Add(band);
    }
    EndPage();
  }

 private:
  void AddRows(const Band& band) {
    Cursor* cursor = filler_.Open(band.dataSet);
    if (cursor == nullptr) return;
    for (; cursor->row < cursor->data.RowCount(); ++cursor->row) Add(band);
    // Back to the first row, so that views of other bands, and later bands on the same data, do
    // not read past the end.
    cursor->row = 0;
  }

  // A band too tall for any page gets one to itself.
  void Add(const Band& band) {
    // With bottom_ at 1000 and y_ at 980, a band 30 high moves to a new page. On a fresh page it
    // is placed regardless, as moving it would only leave an empty page behind.
    if (y_ + band.height > bottom_ && !pageIsFresh_) {
      EndPage();
      BeginPage(/*withTitle=*/false);
    }
    Put(band);
    pageIsFresh_ = false;
  }

  void BeginPage(bool withTitle) {
    pages_.push_back({.size = design_.paper});
    y_ = design_.margins.top();
    if (withTitle) PutAll(BandKind::ReportTitle);
    // Measured between title and page header on purpose: a title with any height counts as
    // content, while page headers alone leave the page fresh.
    pageIsFresh_ = y_ == design_.margins.top();
    PutAll(BandKind::PageHeader);
  }

  void EndPage() {
    // Footers start at the height reserved for them, however early the rows stopped, and so end at
    // the bottom margin.
    y_ = bottom_;
    PutAll(BandKind::PageFooter);
  }

  void PutAll(BandKind kind) {
    for (const Band& band : design_.bands) {
      if (band.kind == kind) Put(band);
    }
  }

  void Put(const Band& band) {
    filler_.Place(band, {design_.margins.left(), y_}, pages_.back());
    y_ += band.height;
  }

  const PageDesign& design_;
  Filler& filler_;
  Pages& pages_;
  double y_ = 0;
  double bottom_ = 0;
  bool pageIsFresh_ = true;
};

}  // namespace

Pages Prepare_Pages(const ReportTemplate& design, const ReportSources& sources,
                    CollectedErrors& errors) {
  if (design.Pages().empty()) throw EngineError("The template has no page");
  Pages pages;
  Filler filler(design, sources, errors);
  for (const PageDesign& page : design.Pages()) Flow(page, filler, pages).Run();
  return pages;
}

void Paint_View(QPainter& painter, const PlacedView& placed) {
  if (placed.view->isPicture) {
    // A picture of 200 by 100 in an area of 50 by 50 is drawn 50 by 25, from the top left corner.
    const QSizeF size =
        QSizeF(placed.picture.size()).scaled(placed.area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(placed.area.topLeft(), size), placed.picture);
    return;
  }
  // Never clipped: an amount cut short would read as another amount.
  const bool holdsLines =
      placed.area.height() >= 2.2 * placed.view->font.pixelSize() && placed.area.width() > 0;
  painter.setFont(placed.view->font);
  painter.setPen(QColor(placed.view->colour));
  // Words wrap only where the area is at least 2.2 times the font's size high: 22 for a font of 10
  // pixels. In a lower area the text runs on sideways instead of down over what is below.
  painter.drawText(placed.area, Qt::TextDontClip | (holdsLines ? Qt::TextWordWrap : 0),
                   placed.text);
}

void Paint_Page(QPainter& painter, const Page& page) {
  for (const PlacedView& placed : page.views) Paint_View(painter, placed);
}

}  // namespace kiv::repgen
