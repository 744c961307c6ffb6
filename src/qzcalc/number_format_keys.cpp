/*
 * Translates formats in the user's regional form into a document's number keys. Key chooses the
 * locale under which the suite shall read a format, adapts the separators to it, and lets
 * FindOrAdd look the format up or register it. Keys that were found are cached under the format as
 * the caller wrote it.
 */
#include "qzcalc/number_format_keys.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include "qzcalc/calc_texts.h"
#include "rz/export_queue/format/number_formats.h"

namespace kiv::qzcalc {
namespace {

// Formats are read under es-ES or en-US, whatever the user's own separators are.
std::string With_Suite_Separators(std::string format, const UserLocale& user, bool isDate,
                                  bool inSpanish) {
  if (isDate) {
    // The point before fractions of a second: "SS.00" becomes "SS,00".
    const size_t fraction = format.find(".0");
    if (inSpanish && fraction != std::string::npos) format[fraction] = ',';
    return format;
  }
  // Decimal separators need no change, because Key picks the locale by them. With a blank between
  // thousands and a decimal comma, "# ##0,00" becomes "#.##0,00".
  return Rewrite_Format_Codes(format, [&](char code) {
    if (code != user.thousandsSeparator) return code;
    return inSpanish ? '.' : ',';
  });
}

}  // namespace

NumberFormatKeys::NumberFormatKeys(const Reference<css::uno::XInterface>& document)
    : formats_(As<css::util::XNumberFormatsSupplier>(document)->getNumberFormats()) {}

int32_t NumberFormatKeys::Key(std::string_view format) {
  if (const auto known = cache_.find(format); known != cache_.end()) return known->second;
  const bool spanishUser = user_.name.starts_with("es_");
  std::string codes(format);
  const bool isDate = Map_Date_Letters(codes, spanishUser);
  // Dates follow the user's language, since 'A' for years is read only in Spanish; numbers follow
  // the decimal separator, whatever the language.
  const bool inSpanish = isDate ? spanishUser : user_.decimalSeparator == ',';
  const css::lang::Locale locale =
      inSpanish ? css::lang::Locale("es", "ES", "") : css::lang::Locale("en", "US", "");
  try {
    const int32_t key =
        FindOrAdd(Suite_Text(With_Suite_Separators(codes, user_, isDate, inSpanish)), locale);
    cache_.emplace(format, key);
    return key;
  } catch (const css::uno::Exception&) {
    // Not cached, so a rejected format is tried again the next time.
    return kNoKey;
  }
}

int32_t NumberFormatKeys::GroupedKey() { return Key(Regional_Format("#,##0.00", user_)); }

bool NumberFormatKeys::IsText(int32_t key) const {
  const auto type = formats_->getByKey(key)->getPropertyValue("Type").get<sal_Int16>();
  // The type is a set of bits, and a user-defined text format has another one set beside TEXT.
  return (type & css::util::NumberFormat::TEXT) != 0;
}

int32_t NumberFormatKeys::FindOrAdd(const rtl::OUString& format,
                                    const css::lang::Locale& locale) const {
  int32_t key = formats_->queryKey(format, locale, false);
  // The first question in a locale may be answered with a format that is only similar.
  if (key != kNoKey && formats_->getByKey(key)->getPropertyValue("FormatString") != Any(format)) {
    key = formats_->queryKey(format, locale, false);
  }
  // addNew throws on a malformed format, which Key turns into kNoKey.
  return key != kNoKey ? key : formats_->addNew(format, locale);
}

}  // namespace kiv::qzcalc
