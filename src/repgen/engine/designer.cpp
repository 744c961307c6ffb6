#include "repgen/engine/designer.h"

#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <csignal>

#include "platform/file.h"
#include "repgen/engine/pages.h"

namespace kiv::repgen {
namespace {

constexpr int kCaptionHeight = 18;
constexpr int kHandleSize = 7;
constexpr QSize kFirstSize{900, 640};

// The bands one under the other, each below a caption.
class Canvas : public QWidget {
 public:
  explicit Canvas(ReportTemplate& design) : design_(design) { Arrange(); }

  // Null when nothing is selected.
  const Band* SelectedBand() const {
    return selectedBand_ ? strips_[*selectedBand_].band : nullptr;
  }
  const View* SelectedView() const {
    return selectedView_ ? &SelectedBand()->views[*selectedView_] : nullptr;
  }

  // After a node was changed.
  void Changed() {
    design_.Reread();
    Arrange();
    modified = true;
    update();
  }

  std::function<void()> onSelection;
  bool modified = false;

 private:
  struct Strip {
    const Band* band;
    QRectF area;
  };

  void Arrange() {
    strips_.clear();
    QSizeF size;
    for (const PageDesign& page : design_.Pages()) {
      const double width = page.paper.shrunkBy(page.margins).width();
      for (const Band& band : page.bands) {
        const double top = std::max(size.height(), 0.0) + kCaptionHeight;
        strips_.push_back({&band, {0, top, width, band.height}});
        size = {std::max(size.width(), width), top + band.height};
      }
    }
    setFixedSize(size.toSize().expandedTo({1, 1}));
  }

  static QRectF Handle(const QRectF& area) {
    return {area.bottomRight() - QPointF(kHandleSize, kHandleSize) / 2,
            QSizeF(kHandleSize, kHandleSize)};
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const auto& [band, area] : strips_) {
      const QRectF caption(0, area.top() - kCaptionHeight, area.width(), kCaptionHeight);
      const bool selected = band == SelectedBand();
      painter.fillRect(caption, selected ? palette().highlight() : palette().mid());
      painter.fillRect(area, Qt::white);
      painter.setFont(font());
      painter.setPen((selected ? palette().highlightedText() : palette().text()).color());
      painter.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter,
                       QString::fromStdString(band->name));
      for (const View& view : band->views)
        PaintView(painter, view, view.area.translated(area.topLeft()));
    }
  }

  void PaintView(QPainter& painter, const View& view, const QRectF& area) const {
    painter.setPen(
        QPen(&view == SelectedView() ? palette().highlight().color() : Qt::lightGray, 0));
    painter.drawRect(area);
    if (view.isPicture) painter.fillRect(area, QBrush(Qt::lightGray, Qt::DiagCrossPattern));
    if (&view == SelectedView()) painter.fillRect(Handle(area), palette().highlight());
    painter.setClipRect(area);
    if (!view.isPicture)
      Paint_View(painter, {.view = &view, .area = area, .text = QString::fromStdString(view.text)});
    painter.setClipping(false);
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QPointF point = event->position();
    const View* view = SelectedView();
    resizing_ =
        view &&
        Handle(view->area.translated(strips_[*selectedBand_].area.topLeft())).contains(point);
    if (!resizing_) SelectAt(point);
    if (SelectedView()) dragged_ = SelectedView()->area;
    dragStart_ = point;
    onSelection();
    update();
  }

  void SelectAt(QPointF point) {
    selectedBand_ = selectedView_ = std::nullopt;
    for (size_t i = 0; i < strips_.size() && strips_[i].area.top() - kCaptionHeight <= point.y();
         ++i)
      selectedBand_ = i;
    if (!selectedBand_) return;
    const auto& [band, area] = strips_[*selectedBand_];
    for (size_t i = 0; i < band->views.size(); ++i) {
      // With a margin, so that a view without width can be picked too.
      if (band->views[i].area.adjusted(-2, -2, 2, 2).contains(point - area.topLeft()))
        selectedView_ = i;
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!SelectedView()) return;
    const QPointF by = event->position() - dragStart_;
    const pugi::xml_node node = SelectedView()->node;
    auto set = [&](const char* name, double value) {
      Attribute_Of(node, name) = std::max(qRound(value), 0);
    };
    if (resizing_) {
      set("Width", dragged_.width() + by.x());
      set("Height", dragged_.height() + by.y());
    } else {
      set("Left", dragged_.left() + by.x());
      set("Top", std::min(dragged_.top() + by.y(), SelectedBand()->height - dragged_.height()));
    }
    Changed();
  }

  ReportTemplate& design_;
  std::vector<Strip> strips_;
  std::optional<size_t> selectedBand_;
  std::optional<size_t> selectedView_;
  QPointF dragStart_;
  QRectF dragged_;
  bool resizing_ = false;
};

class Designer : public QDialog {
 public:
  Designer(ReportTemplate& design, const fs::path& file, const IfrxResources& resources)
      : QDialog(nullptr, Qt::Window),
        design_(design),
        file_(file),
        resources_(resources),
        canvas_(new Canvas(design)) {
    setWindowTitle(resources.Text("Diseño - ", "Design - ") + file.filename().c_str());
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(canvas_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeToolBar());
    layout->addWidget(scroll);
    resize(kFirstSize);
    canvas_->onSelection = [this] { ShowSelection(); };
    ShowSelection();
  }

  void reject() override {
    if (canvas_->modified) {
      QMessageBox box(QMessageBox::Question, windowTitle(),
                      resources_.Text("¿Guardar los cambios?", "Save the changes?"));
      const QAbstractButton* save =
          box.addButton(resources_.Text("&Guardar", "&Save"), QMessageBox::AcceptRole);
      const QAbstractButton* discard =
          box.addButton(resources_.Text("&Descartar", "&Discard"), QMessageBox::DestructiveRole);
      box.addButton(resources_.Text("Cancelar", "Cancel"), QMessageBox::RejectRole);
      box.exec();
      if (box.clickedButton() != discard && !(box.clickedButton() == save && Save())) return;
    }
    QDialog::reject();
  }

 private:
  QToolBar* MakeToolBar() {
    auto* bar = new QToolBar(this);
    bar->addAction(resources_.Text("Guardar", "Save"), this, [this] { Save(); })
        ->setShortcut(QKeySequence::Save);
    bar->addSeparator();
    bar->addWidget(new QLabel(resources_.Text(" Texto ", " Text "), bar));
    bar->addWidget(text_);
    font_ = bar->addAction(resources_.Text("Fuente…", "Font…"), this, [this] { ChooseFont(); });
    bar->addSeparator();
    bar->addWidget(new QLabel(resources_.Text(" Alto de banda ", " Band height "), bar));
    bar->addWidget(bandHeight_);
    bandHeight_->setRange(0, 20'000);

    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) {
      Attribute_Of(canvas_->SelectedView()->node, "Text") = qUtf8Printable(text);
      canvas_->Changed();
    });
    connect(bandHeight_, &QSpinBox::valueChanged, this, [this](int height) {
      Attribute_Of(canvas_->SelectedBand()->node, "Height") = height;
      canvas_->Changed();
    });
    return bar;
  }

  void ShowSelection() {
    const Band* band = canvas_->SelectedBand();
    const View* view = canvas_->SelectedView();
    const bool isText = view != nullptr && !view->isPicture;
    text_->setEnabled(isText);
    text_->setText(isText ? QString::fromStdString(view->text) : "");
    if (isText) text_->setFocus();
    font_->setEnabled(isText);
    const QSignalBlocker blocker(bandHeight_);
    bandHeight_->setEnabled(band != nullptr);
    bandHeight_->setValue(band != nullptr ? qRound(band->height) : 0);
  }

  void ChooseFont() {
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, canvas_->SelectedView()->font, this);
    if (!chosen) return;
    Set_View_Font(canvas_->SelectedView()->node, font);
    canvas_->Changed();
  }

  bool Save() {
    canvas_->modified = Failed(Replace_File(file_, design_.Bytes()));
    if (canvas_->modified) {
      QMessageBox::critical(this, windowTitle(),
                            resources_.Text("No se pudo guardar.", "It could not be saved."));
    }
    return !canvas_->modified;
  }

  ReportTemplate& design_;
  fs::path file_;
  const IfrxResources& resources_;
  Canvas* canvas_;
  QLineEdit* text_ = new QLineEdit(this);
  QSpinBox* bandHeight_ = new QSpinBox(this);
  QAction* font_ = nullptr;
};

}  // namespace

void Show_Designer(ReportTemplate& design, const fs::path& file, const IfrxResources& resources) {
  const auto former = std::signal(SIGTERM, SIG_IGN);
  Designer(design, file, resources).exec();
  std::signal(SIGTERM, former);
}

}  // namespace kiv::repgen
