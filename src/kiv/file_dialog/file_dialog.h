// The dialog in which the user chooses files to open or a name to save under. Its own texts are
// Spanish, or English for every other language. GUI thread only, after Start_Toolkit.
#pragma once

#include <QFileDialog>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/toolkit/message_target.h"

class QLineEdit;

namespace kiv {

struct FileChoice {
  bool saves = false;
  bool several = false;
  std::string title;
  std::string filter;  // "description|pattern;pattern|" for each kind of file
  std::filesystem::path folder;
  std::string proposedName;
  std::string defaultExtension;
};

// The filter as Qt wants it.
QStringList Name_Filters(std::string_view filter);

class CFileDlg : public QFileDialog, public MessageTarget {
 public:
  explicit CFileDlg(const FileChoice& choice);

  // Empty when the user cancels.
  std::vector<std::filesystem::path> DoModal();

  void accept() override;
  void done(int result) override;
  std::optional<int64_t> OnMessage(Message& message) override;

 private:
  void NameControls();
  void ReplaceButtons();
  void ReplacePlaces();
  void AddViewMenu();
  QStringList NamedFiles() const;
  bool Approves(const QString& file) const;

  FileChoice choice_;
  QLineEdit* nameBox_;
  QStringList chosen_;
};

}  // namespace kiv
