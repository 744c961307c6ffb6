/*
 * Shows prepared pages in a modal window and prints them from there. Print_Pages draws them on a
 * QPrinter that serves only as the canvas of the preview widget, while a real print goes through
 * Send_To_Printer with the options picked in the print dialog. What that dialog showed is kept
 * twice: as the options it opens with next time, and as the choice that Show_Preview returns.
 * Pages and resources are held by reference, which works because Show_Preview does not return
 * before the window is closed.
 */
#include "repgen/engine/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "platform/end_signals.h"
#include "repgen/engine/print_names.h"

namespace kiv::repgen {
namespace {

// Only gathers a choice; Preview::Print does the printing.
class TfrxPrintDialog : public QDialog {
 public:
  TfrxPrintDialog(QWidget* parent, const IfrxPrintOptions& options, const IfrxResources& resources)
      : QDialog(parent) {
    setWindowTitle(resources.Text("Imprimir", "Print"));
    printer_->addItems(QPrinterInfo::availablePrinterNames());
    printer_->setCurrentText(QPrinterInfo::defaultPrinterName());
    // The box is not editable, so setting a text that is not in its list changes nothing. The
    // system's default printer, set first, therefore remains when the wanted one is not installed.
    printer_->setCurrentText(QString::fromStdString(options.printer));
    Fill(*mode_, Print_Mode_Names(), static_cast<int>(options.mode));
    Fill(*sheet_, Paper_Names(), options.sheet);

    auto* buttons = new QDialogButtonBox(this);
    // Without any printer the dialog can only be cancelled.
    buttons->addButton(windowTitle(), QDialogButtonBox::AcceptRole)
        ->setEnabled(printer_->count() > 0);
    buttons->addButton(resources.Text("Cancelar", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(resources.Text("&Impresora", "&Printer"), printer_);
    form->addRow(resources.Text("&Modo de impresión", "Print &mode"), mode_);
    form->addRow(resources.Text("Imprimir en &hoja", "Print on &sheet"), sheet_);
    form->addRow(buttons);
  }

  PrintChoice Choice() const {
    return {printer_->currentText().toStdString(), mode_->currentText().toStdString(),
            sheet_->currentText().toStdString()};
  }

 private:
  static void Fill(QComboBox& box, std::span<const PrintName> names, int current) {
    for (const auto& [name, code] : names) box.addItem(QString::fromUtf8(name), code);
    // findData gives -1 for a code that is not in the list; the first entry is chosen then.
    box.setCurrentIndex(std::max(box.findData(current), 0));
  }

  QComboBox* printer_ = new QComboBox(this);
  QComboBox* mode_ = new QComboBox(this);
  QComboBox* sheet_ = new QComboBox(this);
};

class Preview : public QDialog {
 public:
  Preview(const Pages& pages, IfrxPrintOptions options, const IfrxResources& resources)
      : QDialog(nullptr, Qt::Window),
        pages_(pages),
        options_(std::move(options)),
        resources_(resources) {
    setWindowTitle(resources.Text("Vista previa", "Preview"));
    // As a PDF printer the canvas depends on no installed device. Full page puts the origin at the
    // corner of the paper, since the placed views already include the margins.
    paper_.setOutputFormat(QPrinter::PdfFormat);
    paper_.setFullPage(true);
    view_ = new QPrintPreviewWidget(&paper_, this);
    connect(view_, &QPrintPreviewWidget::paintRequested, this,
            [this] { Print_Pages(pages_, {}, paper_); });
    view_->fitToWidth();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(MakeToolBar());
    layout->addWidget(view_);
    resize(860, 720);

    // A signal that asks the program to end closes the preview as its user would.
    auto* watch = new QTimer(this);
    // The timer also fires while the print dialog is open, and closing all windows ends that
    // dialog along with the preview.
    connect(watch, &QTimer::timeout, this, [] {
      if (End_Was_Asked()) QApplication::closeAllWindows();
    });
    watch->start(100);
  }

  // The widget draws on the printer, which is a member and so would go first.
  ~Preview() override { delete view_; }

  const PrintChoice& Choice() const { return choice_; }

 private:
  QToolBar* MakeToolBar() {
    auto* bar = new QToolBar(this);
    auto add = [&](const QString& text, QKeySequence key, auto action) {
      bar->addAction(text, this, action)->setShortcut(key);
    };
    // The buttons' actions copy this lambda, because it is gone once the tool bar is made while
    // they live on.
    auto turn = [this](int by) { view_->setCurrentPage(view_->currentPage() + by); };
    add(resources_.Text("Imprimir…", "Print…"), QKeySequence::Print, [this] { Print(); });
    bar->addSeparator();
    add(resources_.Text("Ampliar", "Zoom in"), QKeySequence::ZoomIn, [this] { view_->zoomIn(); });
    add(resources_.Text("Reducir", "Zoom out"), QKeySequence::ZoomOut,
        [this] { view_->zoomOut(); });
    bar->addSeparator();
    add(resources_.Text("Anterior", "Previous"), QKeySequence::MoveToPreviousPage,
        [turn] { turn(-1); });
    auto* position = new QLabel(bar);
    bar->addWidget(position);
    add(resources_.Text("Siguiente", "Next"), QKeySequence::MoveToNextPage, [turn] { turn(1); });
    bar->addSeparator();
    add(resources_.Text("Cerrar", "Close"), QKeySequence::Close, [this] { close(); });
    // Runs whenever the widget reports a change, so the position stays right however the page was
    // turned. The label is the context object, which ends the connection when it is destroyed.
    connect(view_, &QPrintPreviewWidget::previewChanged, position, [this, position] {
      position->setText(QString(" %1 / %2 ").arg(view_->currentPage()).arg(pages_.size()));
    });
    return bar;
  }

  // The choice is taken over even when the dialog was cancelled, so the next one opens with the
  // same settings; only an accepted dialog prints. The names shown are turned back into codes
  // here. A failed print is told in a message box and leaves the preview open for another try.
  void Print() {
    TfrxPrintDialog dialog(this, options_, resources_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    choice_ = dialog.Choice();
    options_.printer = choice_.printer;
    options_.mode = static_cast<PrintMode>(Print_Code(choice_.mode));
    options_.sheet = Print_Code(choice_.sheet);
    try {
      if (accepted) Send_To_Printer(pages_, options_);
    } catch (const EngineError& error) {
      QMessageBox::critical(this, windowTitle(), error.what());
    }
  }

  const Pages& pages_;
  IfrxPrintOptions options_;
  const IfrxResources& resources_;
  QPrinter paper_;
  QPrintPreviewWidget* view_;
  PrintChoice choice_;
};

}  // namespace

// Blocks in an event loop of its own until the window closes. The choice is copied out before the
// preview is destroyed.
PrintChoice Show_Preview(const Pages& pages, IfrxPrintOptions options,
                         const IfrxResources& resources) {
  Preview preview(pages, std::move(options), resources);
  preview.exec();
  return preview.Choice();
}

}  // namespace kiv::repgen
