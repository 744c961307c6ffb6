/*
 * Draws the pages on a PDF writer that fills a memory buffer and returns its bytes, which are
 * encrypted first when a password is given.
 */
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include "repgen/engine/exports.h"
#include "repgen/engine/pdf_encryption.h"
#include "repgen/engine/printing.h"

namespace kiv::repgen {

std::string IfrxBuiltinExports::Pdf(const Pages& pages, const std::string& password) {
  QBuffer document;
  document.open(QIODevice::WriteOnly);
  QPdfWriter writer(&document);
  Print_Pages(pages, {}, writer);
  if (password.empty()) return document.data().toStdString();
  // The encryption fails with std::exception, while callers of the exports expect EngineError.
  try {
    return Encrypted_Pdf(document.data().toStdString(), password);
  } catch (const std::exception& error) {
    throw EngineError(error.what());
  }
}

}  // namespace kiv::repgen
