// Number formats as the keys by which a document knows them.
#pragma once

#include <com/sun/star/util/XNumberFormats.hpp>
#include <map>

#include "platform/user_locale.h"
#include "qzcalc/uno_support.h"

namespace kiv::qzcalc {

// The suite is asked once for each distinct format.
class NumberFormatKeys {
 public:
  static constexpr int32_t kNoKey = -1;

  explicit NumberFormatKeys(const Reference<css::uno::XInterface>& document);

  // Of a format in the user's regional form. kNoKey when the suite rejects it.
  int32_t Key(std::string_view format);
  // Groups of thousands, and two decimals.
  int32_t GroupedKey();

  bool IsText(int32_t key) const;

 private:
  int32_t FindOrAdd(const rtl::OUString& format, const css::lang::Locale& locale) const;

  Reference<css::util::XNumberFormats> formats_;
  UserLocale user_ = Read_User_Locale().value_or(UserLocale{});
  std::map<std::string, int32_t, std::less<>> cache_;
};

}  // namespace kiv::qzcalc
