// What the check of raw opens must refuse: files copied by their paths, which follow a link at the
// copy's name and wait on a pipe at the original's. Never built.
#include <sys/sendfile.h>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

void Copy_Kept(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy(from, to, fs::copy_options::overwrite_existing, error);
  std::filesystem::copy_file(from, to, error);
  QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
}

void Copy_Opened(int to, int from) {
  copy_file_range(from, nullptr, to, nullptr, 4096, 0);
  sendfile(to, from, nullptr, 4096);
}

// Not copies of files: the algorithm, and a string's copy into a buffer.
void Copy_Bytes(const std::vector<char>& from, std::vector<char>& to, const std::string& text) {
  std::copy(from.begin(), from.end(), to.begin());
  std::ranges::copy(from, to.begin());
  text.copy(to.data(), to.size());
}
