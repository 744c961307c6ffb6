// Between this system's types and the suite's.
#pragma once

#include <com/sun/star/uno/Reference.hxx>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "qz/base/language.h"

namespace kiv::qzcalc {

using css::uno::Any;
using css::uno::Reference;

inline rtl::OUString From_Native(std::string_view utf8) {
  return {utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8};
}

inline rtl::OUString Suite_Text(std::string_view ansi) { return From_Native(To_Utf8(ansi)); }

inline std::string Ansi_Text(const rtl::OUString& text) {
  return From_Utf8(rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr());
}

inline rtl::OUString File_Url(const fs::path& absolutePath) {
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(From_Native(absolutePath.native()), url);
  return url;
}

// The object's interface of that type. Throws an office exception when it has none.
template <typename Interface, typename Object>
Reference<Interface> As(const Object& object) {
  return {object, css::uno::UNO_QUERY_THROW};
}

// Something that the start needs is missing, and trying again will not help.
struct StartFailure {
  LocalText message;
};

template <typename Interface, typename Object>
Reference<Interface> Needed(const Object& object, const LocalText& whenMissing) {
  const Reference<Interface> found(object, css::uno::UNO_QUERY);
  if (!found.is()) throw StartFailure{whenMissing};
  return found;
}

}  // namespace kiv::qzcalc
