/*
 * Converts text in two steps each way, with UTF-8 as the form between.
 */
#include "kiv/toolkit/qt_conversions.h"

#include "platform/code_page.h"

namespace kiv {

QString To_QString(std::string_view text) { return QString::fromStdString(To_Utf8(text)); }

std::string From_QString(const QString& text) { return From_Utf8(text.toStdString()); }

}  // namespace kiv
