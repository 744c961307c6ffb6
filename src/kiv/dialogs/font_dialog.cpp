/*
 * Runs Qt's font dialog in the toolkit's own modal loop and converts between LogicalFont and QFont
 * on the way in and out. The caller's font is written only after the user accepts.
 */
#include "kiv/dialogs/font_dialog.h"

#include <QFontDialog>

#include "kiv/dialogs/modal_dialog.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/message_box.h"

namespace kiv {
namespace {

class Our_CFont : public QFontDialog, public MessageTarget {
 public:
  Our_CFont() : MessageTarget(this) { setOption(DontUseNativeDialog); }

  void done(int result) override {
    // The base class goes first, as it stores the result and the selected font that Choose_Font
    // reads once the loop ends.
    QFontDialog::done(result);
    End_Modal(Handle());
  }
};

// The dialog lists installed families and sizes in points.
QFont Starting_Font(LogicalFont description) {
  // Make_Font is given pixels, the dialog points, hence the conversion here and back below. Qt
  // refuses a point size of zero or less, so it is at least 1.
  description.height = Style_Height_To_Pixels(description.height);
  QFont font = Make_Font(description);
  font.setFamilies({QFontInfo(font).family()});
  font.setPointSize(std::max(Pixels_To_Style_Height(description.height), 1));
  return font;
}

}  // namespace

bool Choose_Font(LogicalFont& font, std::string_view title) {
  auto* dialog = new Our_CFont;
  dialog->setCurrentFont(Starting_Font(font));
  if (!title.empty()) dialog->setWindowTitle(To_QString(title));
  dialog->adjustSize();
  Prepare_For_Box();
  Run_Dialog(*dialog);

  const bool confirmed = dialog->result() == QDialog::Accepted;
  if (confirmed) {
    const QFont chosen = dialog->selectedFont();
    // The dialog has no say in character set and quality, so they carry over.
    font = {.height = chosen.pointSize(),
            .weight = chosen.weight(),
            .italic = chosen.italic(),
            .underline = chosen.underline(),
            .strikeOut = chosen.strikeOut(),
            .characterSet = font.characterSet,
            .quality = font.quality,
            .face = From_QString(chosen.family())};
  }
  Destroy_Window(*dialog);
  return confirmed;
}

}  // namespace kiv
