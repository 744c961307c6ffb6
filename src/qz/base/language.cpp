/*
 * Keeps the current language in one atomic value that all threads share, and converts the chosen
 * text from UTF-8 anew on each call.
 */
#include "qz/base/language.h"

#include <atomic>

#include "platform/code_page.h"

namespace kiv {
namespace {

std::atomic<Language> currentLanguage = Language::English;

}  // namespace

Language Get_Language() { return currentLanguage; }

void Set_Language(Language language) { currentLanguage = language; }

std::string Localized(const LocalText& text) {
  switch (Get_Language()) {
    case Language::Spanish: return From_Utf8(text.spanish);
    case Language::Portuguese: return From_Utf8(text.portuguese);
    default: return From_Utf8(text.english);
  }
}

}  // namespace kiv
