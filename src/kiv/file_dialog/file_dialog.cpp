#include "kiv/file_dialog/file_dialog.h"

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>

#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/dialogs/message_dialog.h"
#include "kiv/dialogs/modal_dialog.h"
#include "kiv/look/own_pictures.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"

namespace kiv {
namespace {

constexpr QSize kDialogSize{640, 400};
constexpr QSize kButtonSize{66, DialogButton::kHeight};
constexpr QSize kPlaceIconSize{16, 16};
constexpr int kPlacesWidth = 130;
constexpr uint32_t kWarningWithOk = 0x2010;
constexpr auto kWarningTime = std::chrono::seconds(6);

struct FileView {
  LocalText name;
  QFileDialog::ViewMode mode;
  QListView::ViewMode iconPlace;
  QListView::Flow flow;
  int iconSize;
  QSize grid;
};

constexpr FileView kViews[] = {
    {{"Iconos grandes", "Large icons"},
     QFileDialog::List,
     QListView::IconMode,
     QListView::LeftToRight,
     48,
     {104, 84}},
    {{"Iconos pequeños", "Small icons"},
     QFileDialog::List,
     QListView::ListMode,
     QListView::LeftToRight,
     16,
     {150, 20}},
    {{"Lista", "List"}, QFileDialog::List, QListView::ListMode, QListView::TopToBottom, 16, {}},
    {{"Detalle", "Details"},
     QFileDialog::Detail,
     QListView::ListMode,
     QListView::TopToBottom,
     16,
     {}},
    {{"Mosaico", "Tile"},
     QFileDialog::List,
     QListView::ListMode,
     QListView::LeftToRight,
     40,
     {220, 48}},
};
constexpr int kFirstView = 2;

QString Said(const LocalText& text) { return To_QString(Localized(text)); }

QIcon Own_Icon(OwnPicture picture) { return QPixmap::fromImage(Own_Picture(picture)); }

// Where the desktop mounts the shares that the user has opened, or else where shares are usually.
QString Network_Folder() {
  const QString shares = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/gvfs";
  return QFileInfo(shares).isDir() ? shares : "/mnt";
}

QString Users_Folder(QStandardPaths::StandardLocation place) {
  const QString folder = QStandardPaths::writableLocation(place);
  return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void Show_View(QFileDialog& dialog, const FileView& view) {
  dialog.setViewMode(view.mode);
  auto* list = dialog.findChild<QListView*>("listView");
  list->setViewMode(view.iconPlace);
  list->setMovement(QListView::Static);
  list->setFlow(view.flow);
  list->setWrapping(true);
  list->setIconSize({view.iconSize, view.iconSize});
  list->setGridSize(view.grid);
}

}  // namespace

QStringList Name_Filters(std::string_view filter) {
  const QStringList parts = To_QString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
    QStringList patterns;
    for (const QString& written : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString pattern = written.trimmed();
      patterns.append(pattern == "*.*" ? "*" : QString(pattern).replace(' ', '?'));
    }
    filters.append(parts[i] + " (" + patterns.join(' ') + ")");
  }
  return filters;
}

CFileDlg::CFileDlg(const FileChoice& choice) : MessageTarget(this), choice_(choice) {
  setOptions(DontUseNativeDialog | HideNameFilterDetails);
  nameBox_ = findChild<QLineEdit*>("fileNameEdit");
  setWindowTitle(To_QString(choice.title));
  setAcceptMode(choice.saves ? AcceptSave : AcceptOpen);
  setFileMode(choice.several ? ExistingFiles : AnyFile);
  setNameFilters(Name_Filters(choice.filter));
  setDefaultSuffix(To_QString(choice.defaultExtension));
  setDirectory(QDir(choice.folder));

  NameControls();
  ReplaceButtons();
  ReplacePlaces();
  AddViewMenu();
  nameBox_->setText(To_QString(choice.proposedName));
  nameBox_->selectAll();
  setFocusProxy(nameBox_);
  resize(kDialogSize);
}

void CFileDlg::NameControls() {
  setLabelText(LookIn, Said({"Buscar en:", "Look in:"}));
  setLabelText(FileName, Said({"Nombre:", "File name:"}));
  setLabelText(FileType, Said({"Tipo", "Files of type:"}));
  findChild<QToolButton*>("toParentButton")->setIcon(Own_Icon(OwnPicture::ParentFolder));
  findChild<QToolButton*>("newFolderButton")->setIcon(Own_Icon(OwnPicture::NewFolder));
}

void CFileDlg::ReplaceButtons() {
  const FileDialogColours colours = File_Dialog_Colours();
  const LocalText action =
      choice_.saves ? LocalText{"Guardar", "Save"} : LocalText{"Abrir", "Open"};
  auto* confirm = new CColorButton(this, kCommandOk, Localized(action), colours.accept);
  auto* cancel =
      new CColorButton(this, kCommandCancel, Localized({"Cancelar", "Cancel"}), colours.cancel);
  confirm->setEnabled(false);
  connect(nameBox_, &QLineEdit::textChanged, confirm,
          [confirm](const QString& name) { confirm->setEnabled(!name.isEmpty()); });

  auto* usual = findChild<QDialogButtonBox*>();
  auto* grid = static_cast<QGridLayout*>(layout());
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(usual), &row, &column, &rows, &columns);
  usual->hide();
  for (CColorButton* button : {confirm, cancel}) {
    button->setFixedSize(kButtonSize);
    grid->addWidget(button, row++, column);
  }
}

// Qt's own side bar is shared with the user's other programs, so it is left as it is and hidden.
void CFileDlg::ReplacePlaces() {
  const std::tuple<LocalText, QString, QStyle::StandardPixmap> places[] = {
      {{"Sitios Recientes", "Recent Places"}, directory().path(), QStyle::SP_DirLinkIcon},
      {{"Escritorio", "Desktop"},
       Users_Folder(QStandardPaths::DesktopLocation),
       QStyle::SP_DesktopIcon},
      {{"Bibliotecas", "Libraries"},
       Users_Folder(QStandardPaths::DocumentsLocation),
       QStyle::SP_DirIcon},
      {{"Equipo", "Computer"}, QDir::rootPath(), QStyle::SP_ComputerIcon},
      {{"Red", "Network"}, Network_Folder(), QStyle::SP_DriveNetIcon}};

  auto* list = new QListWidget;
  list->setObjectName("places");
  list->setFixedWidth(kPlacesWidth);
  list->setSpacing(kEdgeSize);
  list->setIconSize(kPlaceIconSize);
  for (const auto& [name, folder, icon] : places) {
    auto* item = new QListWidgetItem(style()->standardIcon(icon), Said(name), list);
    item->setData(Qt::UserRole, folder);
  }
  connect(list, &QListWidget::itemClicked, this, [this](const QListWidgetItem* item) {
    setDirectory(item->data(Qt::UserRole).toString());
  });
  findChild<QWidget*>("sidebar")->hide();
  auto* splitter = findChild<QSplitter*>("splitter");
  splitter->insertWidget(0, list);
  splitter->setSizes({kPlacesWidth, 0, kDialogSize.width()});
}

void CFileDlg::AddViewMenu() {
  auto* menu = new QMenu(this);
  auto* group = new QActionGroup(menu);
  for (const FileView& view : kViews) {
    QAction* action =
        menu->addAction(Said(view.name), this, [this, &view] { Show_View(*this, view); });
    action->setCheckable(true);
    group->addAction(action);
  }
  menu->actions()[kFirstView]->trigger();

  auto* button = findChild<QToolButton*>("listModeButton");
  button->setIcon(Own_Icon(OwnPicture::ListView));
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  findChild<QToolButton*>("detailModeButton")->hide();
}

std::vector<std::filesystem::path> CFileDlg::DoModal() {
  Prepare_For_Box();
  Run_Dialog(*this);
  std::vector<std::filesystem::path> files;
  for (const QString& file : chosen_) files.emplace_back(QDir::cleanPath(file).toStdString());
  return files;
}

std::optional<int64_t> CFileDlg::OnMessage(Message& message) {
  if (message.number != WM_COMMAND) return std::nullopt;
  if (Low_Word(message.wParam) == kCommandOk) accept();
  if (Low_Word(message.wParam) == kCommandCancel) reject();
  return 0;
}

// Qt's own answer leaves out the typed names that it does not find.
QStringList CFileDlg::NamedFiles() const {
  const QString typed = nameBox_->text();
  const bool quoted = choice_.several && typed.startsWith('"');
  QStringList files;
  for (const QString& name : quoted ? typed.split('"') : QStringList{typed}) {
    if (name.trimmed().isEmpty()) continue;
    QString file = directory().absoluteFilePath(name);
    const QFileInfo info(file);
    if (!defaultSuffix().isEmpty() && info.suffix().isEmpty() && !info.isDir()) {
      file += '.' + defaultSuffix();
    }
    files.append(file);
  }
  return files;
}

void CFileDlg::accept() {
  const QStringList files = NamedFiles();
  if (files.isEmpty() || IsBlocked()) return;
  if (files.size() == 1 && QFileInfo(files.front()).isDir()) {
    setDirectory(files.front());
    return nameBox_->clear();
  }
  if (!std::ranges::all_of(files, [this](const QString& file) { return Approves(file); })) return;
  chosen_ = files;
  done(Accepted);
}

bool CFileDlg::Approves(const QString& file) const {
  const QFileInfo info(file);
  if (choice_.saves && info.exists()) {
    const std::string question = Localized_Format(
        {"{} ya existe.\n¿Desea reemplazarlo?", "{} already exists.\nDo you want to replace it?"},
        From_QString(info.fileName()));
    return Show_Message_Dialog(question, choice_.title, kDialogYesNo | kDialogQuestion) ==
           BoxAnswer::Yes;
  }
  if (choice_.saves || choice_.several || info.isFile()) return true;
  Show_Message_Dialog(
      Localized({"No existe el archivo indicado.", "The selected file does not exist."}),
      Localized({"Error al seleccionar archivo", "Error selecting file"}), kWarningWithOk,
      kWarningTime);
  return false;
}

void CFileDlg::done(int result) {
  QFileDialog::done(result);
  End_Modal(Handle());
}

}  // namespace kiv
