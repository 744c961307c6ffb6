/*
 * Looks after the suite and its document from launch to end. CreateSheets has to come first: it
 * starts the suite, connects to it and opens a new spreadsheet, which sets document_, sheet_ and
 * formatKeys_ for the methods that fill cells. SaveAs and RenameSheet work on that open document.
 * Terminate closes it together with a hidden suite, while a visible one is left to the user.
 */
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/end_signals.h"
#include "qzcalc/calc_texts.h"
#include "qzcalc/log.h"
#include "qzcalc/woocalc.h"
#include "xlauto/bridge/bridge_support.h"

namespace kiv::qzcalc {
namespace {

using Arguments = css::uno::Sequence<css::beans::PropertyValue>;

// Seven attempts have six pauses between them, so about 12 seconds pass in waiting before the
// bridge gives up.
constexpr int kAttempts = 7;
constexpr std::chrono::seconds kPauseBetweenAttempts{2};

constexpr LocalText kCannotLaunch{
    "No se pudo ejecutar el programa Open Office Calc.\nAsegurese de que el PATH tiene el "
    "directorio de OpenOffice requerido",
    "Couldn't launch Open Office Calc program, ensure the PATH has the required Open Office "
    "directory."};
constexpr LocalText kNoSpreadsheet{"No se pudo obtener la interfaz de la hoja de cálculo.",
                                   "Could not get the interface of the spreadsheet."};
constexpr LocalText kCannotReplace{
    "No se pudo borrar el libro de OOCalc {}. Los datos no se guardarán",
    "OOCalc workbook {} could not be deleted. Data will not be saved"};
constexpr LocalText kCannotSave{"No se pudo guardar el documento de OpenOffice/Calc, {}",
                                "OpenOffice/Calc workbook could not be saved, {}"};

Arguments One_Argument(std::string_view name, const Any& value) {
  const css::beans::PropertyValue argument(Suite_Text(name), 0, value,
                                           css::beans::PropertyState_DIRECT_VALUE);
  // The sequence copies the argument, so the local one may go out of scope.
  return {&argument, 1};
}

// In front of the document's own, in the order of the list.
void Insert_Sheets(css::sheet::XSpreadsheets& sheets, std::string_view sheetList) {
  std::vector<std::string> own;
  for (const rtl::OUString& name : sheets.getElementNames()) own.push_back(Ansi_Text(name));
  sal_Int16 position = 0;
  for (const std::string& name : New_Sheet_Names(sheetList, own)) {
    // Counting from 0 pushes the document's own sheets back. The first new name therefore ends up
    // at index 0, where OpenDocument picks the sheet to write to.
    sheets.insertNewByName(Suite_Text(name), position++);
  }
}

}  // namespace

std::unique_ptr<WCALC> Create_Calc_Driver() { return std::make_unique<WOOCALC>(); }

Status WOOCALC::CreateSheets(std::string_view sheetList, bool visible) {
  // Kept for later: it decides how the document is opened, whether SaveAs moves it to the saved
  // file, and whether Terminate does anything.
  visible_ = visible;
  const std::optional<fs::path> program = xlauto::Find_Office_Suite();
  // A suite that was not found is reported in the same way as one that failed to launch.
  const WinError error = program ? suite_.Launch(*program, visible) : WinError::FileNotFound;
  if (Failed(error)) {
    Show_Bridge_Error(Localized(kCannotLaunch), error);
    return kFailedAndReported;
  }
  try {
    suite_.Connect(*program);
    return OpenDocumentPatiently(sheetList);
  } catch (const StartFailure& failure) {
    Show_Bridge_Error(Localized(failure.message));
  } catch (const css::uno::Exception& failure) {
    Show_Bridge_Error(Ansi_Text(failure.Message));
  }
  // The failures that get here have shown their box, and this status tells the caller not to add
  // another.
  return kFailedAndReported;
}

Status WOOCALC::OpenDocumentPatiently(std::string_view sheetList) {
  for (int attempt = 1;; ++attempt) {
    try {
      OpenDocument(sheetList);
      return 0;
    } catch (const css::uno::Exception& failure) {
      // A failure may come after the document was loaded. Closing it here keeps the next attempt
      // from leaving a second one open.
      CloseDocument();
      // The last failure alone is shown; earlier ones are simply tried again. If an end was asked
      // for meanwhile, even the last one goes to the silent exit below.
      if (attempt == kAttempts && !End_Was_Asked()) {
        Show_Bridge_Error(Ansi_Text(failure.Message));
        return kNoAnswer;
      }
    }
    // Asked to end: no box, and the suite ends with the bridge.
    if (End_Was_Asked() || Wait_For_End_Signal(kPauseBetweenAttempts)) {
      Log_Message("Stopped by a signal");
      return kFailedAndReported;
    }
  }
}

void WOOCALC::OpenDocument(std::string_view sheetList) {
  const auto loader = Needed<css::frame::XComponentLoader>(
      suite_.Desktop(), {"No se pudo instanciar el XComponentLoader.",
                         "Couldn't instantiate XComponentLoader interface."});
  // Stored in the member at once, so that CloseDocument can find the document if a later step
  // throws.
  document_ =
      loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                   visible_ ? Arguments() : One_Argument("Hidden", Any(true)));

  const auto sheets = Needed<css::sheet::XSpreadsheets>(
      Needed<css::sheet::XSpreadsheetDocument>(document_, kNoSpreadsheet)->getSheets(),
      kNoSpreadsheet);
  Insert_Sheets(*sheets.get(), sheetList);
  // Must follow the insertion, which changes what stands at index 0. Without new names this is the
  // document's own first sheet.
  sheet_ = As<css::table::XCellRange>(As<css::container::XIndexAccess>(sheets)->getByIndex(0));
  formatKeys_.emplace(document_);

  const auto view = Needed<css::sheet::XSpreadsheetView>(
      As<css::frame::XModel>(document_)->getCurrentController(),
      {"No se pudo obtener el controlador actual del modelo.",
       "Could not get the current controler from the model."});
  // Brings to the front the same sheet that receives the cells.
  view->setActiveSheet(As<css::sheet::XSpreadsheet>(sheet_));
}

// Can be called at any stage, even with nothing open. What depends on the document is let go
// before it closes, and a refused close does not stop the clean-up, since the status of Attempt is
// dropped. With true, an object that objects to the closing takes over the duty to close the
// document later.
void WOOCALC::CloseDocument() {
  formatKeys_.reset();
  sheet_.clear();
  if (document_.is()) Attempt([&] { As<css::util::XCloseable>(document_)->close(true); });
  document_.clear();
}

void WOOCALC::Terminate() {
  if (visible_) return;
  CloseDocument();
  suite_.Terminate();
}

void WOOCALC::SaveAs(std::string_view programPath) {
  const fs::path path = Build_Calc_Save_Path(programPath);
  // Checked before anything is written, so an existing file that cannot be replaced costs no
  // draft.
  if (const WinError obstacle = xlauto::Obstacle_To_Replacing(path); Failed(obstacle)) {
    return Show_Bridge_Error(Localized_Format(kCannotReplace, From_Utf8(path.native())), obstacle);
  }
  // Both an error code and an exception end up here, so that one box below serves for either.
  std::optional<std::string> failure;
  try {
    const auto storable = As<css::frame::XStorable>(document_);
    const Arguments ownFormat = One_Argument("FilterName", Any(rtl::OUString("calc8")));
    // The suite writes the file by its name, as another process.
    FileReplacement replacement(path, FileReplacement::Holding::Unlocked,
                                FileReplacement::Drafting::InOwnFolder);
    // Writes an empty draft first, whose name the suite then fills. If this fails the suite is not
    // asked to store.
    WinError error = replacement.Write({});
    // storeToURL writes a copy and leaves the document's own location unchanged. If it throws,
    // Commit is not reached.
    if (!Failed(error)) storable->storeToURL(File_Url(replacement.TemporaryPath()), ownFormat);
    if (error = replacement.Commit(); Failed(error)) {
      failure = xlauto::System_Error_Text(error);
    } else if (visible_) {
      // So that the document which the user goes on with is that file.
      storable->storeAsURL(File_Url(path), ownFormat);
    }
  } catch (const css::uno::Exception& refusal) {
    failure = Ansi_Text(refusal.Message);
  }
  if (failure) Show_Bridge_Error(Localized_Format(kCannotSave, *failure));
}

Status WOOCALC::RenameSheet(std::string_view name) {
  // A name that is empty or begins with an unsuitable character is no error: the sheet keeps its
  // name and the answer is 0.
  if (name.empty() || !xlauto::Is_Sheet_Name_Char(name.front())) return 0;
  // Stays empty when the suite ignores the name without an exception; the message then gives no
  // reason.
  std::string reason;
  try {
    const auto sheet = As<css::container::XNamed>(sheet_);
    sheet->setName(Suite_Text(name));
    // Some versions refuse a name without saying so.
    if (sheet->getName() == Suite_Text(name)) return 0;
  } catch (const css::uno::Exception& refusal) {
    reason = Ansi_Text(refusal.Message);
  }
  Show_Bridge_Error(Localized_Format(
      {"No se pudo poner nombre a la hoja, {}, {}", "Sheet could not be named, {}, {}"}, name,
      reason));
  return kRefused;
}

Status WOOCALC::EnableMouseKeybd(bool on) {
  return Attempt([&] {
    const auto model = As<css::frame::XModel>(document_);
    const auto controller = As<css::frame::XController>(model->getCurrentController());
    const auto frame = As<css::frame::XFrame>(controller->getFrame());
    // The container window is the outer one, so this also blocks or frees the menus and toolbars
    // inside it.
    As<css::awt::XWindow>(frame->getContainerWindow())->setEnable(on);
    if (on) return;
    // The user watches the cells arrive.
    const auto lockable = As<css::document::XActionLockable>(document_);
    // Both locks are tested before they are lifted, and one level of each is taken off.
    if (lockable->isActionLocked()) lockable->removeActionLock();
    if (model->hasControllersLocked()) model->unlockControllers();
  });
}

Status WOOCALC::IsAlive() {
  // The value read is of no interest. The call has to reach the suite, and an exception on the way
  // becomes the status.
  return Attempt(
      [&] { As<css::beans::XPropertySet>(RangeAt("A1"))->getPropertyValue("CharWeight"); });
}

}  // namespace kiv::qzcalc
