// Asks libqpdf for standard smart pointers only.
#define POINTERHOLDER_TRANSITION 4

#include "repgen/engine/pdf_encryption.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace kiv::repgen {

std::string Encrypted_Pdf(std::string_view document, const std::string& password) {
  QPDF clear;
  clear.processMemoryFile("report", document.data(), document.size());
  QPDFWriter writer(clear);
  writer.setOutputMemory();
  // Whoever can open it may do anything with it.
  writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true, true,
                                   true, qpdf_r3p_full, true);
  writer.write();
  const std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
  return {reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()};
}

}  // namespace kiv::repgen
