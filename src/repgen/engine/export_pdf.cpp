// Asks libqpdf for standard smart pointers only.
#define POINTERHOLDER_TRANSITION 4

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "repgen/engine/exports.h"
#include "repgen/engine/printing.h"

namespace kiv::repgen {
namespace {

std::string Encrypted(const QByteArray& document, const std::string& password) {
  try {
    QPDF clear;
    clear.processMemoryFile("report", document.data(), document.size());
    QPDFWriter writer(clear);
    writer.setOutputMemory();
    // Whoever can open it may do anything with it.
    writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true,
                                     true, true, qpdf_r3p_full, true);
    writer.write();
    const std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()};
  } catch (const std::exception& error) {
    throw EngineError(error.what());
  }
}

}  // namespace

std::string Export_Pdf(const Pages& pages, const std::string& password) {
  QBuffer document;
  document.open(QIODevice::WriteOnly);
  QPdfWriter writer(&document);
  Print_Pages(pages, {}, writer);
  return password.empty() ? document.data().toStdString() : Encrypted(document.data(), password);
}

}  // namespace kiv::repgen
