// What the check of raw opens must refuse: streams declared in one statement and opened by path in
// a later one. Never built.
#include <fstream>
#include <string>

#include <QBuffer>

void Read_Later(const std::string& path) {
  std::ifstream in;
  in.open(path);
}

void Write_To(std::ofstream& out, const std::string& path) { out.open(path); }

// Not a stream: a buffer in memory that is opened without a path.
void Fill(QBuffer& buffer) { buffer.open(QIODevice::WriteOnly); }
