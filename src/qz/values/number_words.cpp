/*
 * Spells a 16-bit number in the current language. Number_To_Words picks a vocabulary, writes the
 * word for zero or minus, then lets Append_Thousands and Append_Last_Three_Digits add their parts
 * to the same string. The words are joined largely as the vocabulary has them, so blanks belong to
 * its strings and a change to one alters the spacing of the result. The text is built in UTF-8 and
 * converted once, at the end.
 */
#include "qz/values/number_words.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// Documents already issued carry these spellings, odd as some are, so they stay.
struct Vocabulary {
  // Indexed by the number itself. The size, 20, is also the limit from which the tens are used.
  std::array<std::string_view, 20> units;
  // The first two places are empty because numbers below 20 come from `units`.
  std::array<std::string_view, 10> tens;
  std::array<std::string_view, 10> hundreds;
  // Used when the last three digits are exactly 100, as in 100 and 1100; 101 takes `hundreds[1]`,
  // so Spanish has "cien" but "ciento uno".
  std::string_view exactlyOneHundred;
  // Stands for the 1 in 21 or 31 thousand, where Spanish needs "un" and not "uno".
  std::string_view oneBeforeThousand;
  std::string_view minus;
  // Goes between tens and units, with no blank added around it.
  std::string_view conjunction;
  // Follows a thousands count whose last part is 2 or more when other digits come after;
  // `thousandsAlone` is for a round thousand.
  std::string_view thousandsAndMore;
  std::string_view thousandsAlone;
  // Closes a count of 1, and also one that ends in 0 or 1 after its tens.
  std::string_view oneThousand;
};

// Two vocabularies share this table, so a change to a word shows in Portuguese texts as well as in
// English ones.
constexpr std::array<std::string_view, 10> kEnglishTens = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

constexpr Vocabulary kSpanish = {
    .units = {"cero",   "uno",         "dos",          "tres",        "cuatro",
              "cinco",  "seis",        "siete",        "ocho",        "nueve",
              "diez",   "once",        "doce",         "trece",       "catorce",
              "quince", "diez y seis", "diez y siete", "diez y ocho", "diez y nueve"},
    .tens = {"", "", "veinte", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta",
             "noventa"},
    .hundreds = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos",
                 "seiscientos", "setecientos", "ochocientos", "novecientos"},
    .exactlyOneHundred = "cien",
    .oneBeforeThousand = "un",
    .minus = "menos ",
    .conjunction = " y ",
    .thousandsAndMore = " mil ",
    .thousandsAlone = " mil",
    .oneThousand = "mil ",
};

constexpr Vocabulary kEnglish = {
    .units = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
              "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
              "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"},
    .tens = kEnglishTens,
    .hundreds = {"", "one hundred", "two hundred", "three hundred", "four hundred", "five hundred",
                 "six hundred", "seven hundred", "eight hundred", "nine hundred"},
    .exactlyOneHundred = "one hundred",
    .oneBeforeThousand = "one",
    .minus = "minus ",
    .conjunction = " and ",
    .thousandsAndMore = " thousand ",
    .thousandsAlone = " thousand",
    .oneThousand = "one thousand ",
};

constexpr Vocabulary kPortuguese = {
    .units = {"zero",     "um",     "dois",      "três",      "quatro",  "cinco",   "seis",
              "sete",     "oito",   "nove",      "dez",       "onze",    "doze",    "treze",
              "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"},
    .tens = kEnglishTens,
    .hundreds = {"", "cem", "doiscentos", "trescentos", "quatrocentos", "quinhentos", "seiscentos",
                 "setecentos", "oitocentos", "novecentos"},
    .exactlyOneHundred = "cem",
    .oneBeforeThousand = "um",
    .minus = "menos ",
    .conjunction = "e",
    .thousandsAndMore = "mil",
    .thousandsAlone = "mil",
    .oneThousand = "mil",
};

const Vocabulary& Current_Vocabulary() {
  switch (Get_Language()) {
    case Language::English: return kEnglish;
    case Language::Portuguese: return kPortuguese;
    // A language without a vocabulary of its own gets the Spanish one.
    default: return kSpanish;
  }
}

// `thousands` runs from 1 to 32, the most a 16-bit value can give, so hundreds of thousands need
// no words. In Spanish 21 goes through "veinte", " y ", "un " and "mil ", and 5 with more to
// follow gives "cinco mil ".
void Append_Thousands(std::string& text, std::size_t thousands, bool moreFollows,
                      const Vocabulary& words) {
  const bool hasTens = thousands >= words.units.size();
  if (hasTens) {
    text += words.tens[thousands / 10];
    thousands %= 10;
    text += thousands > 0 ? words.conjunction : " ";
  }
  if (thousands >= 2) {
    text += words.units[thousands];
    text += moreFollows ? words.thousandsAndMore : words.thousandsAlone;
    return;
  }
  if (hasTens && thousands == 1) text.append(words.oneBeforeThousand).append(" ");
  text += words.oneThousand;
}

// Takes 0 to 999 and adds nothing for 0, since the caller has already written the word for a value
// of zero. In Spanish 234 gives "doscientos ", "treinta", " y " and "cuatro".
void Append_Last_Three_Digits(std::string& text, std::size_t number, const Vocabulary& words) {
  if (number == 100) {
    text += words.exactlyOneHundred;
    return;
  }
  if (number > 100) text.append(words.hundreds[number / 100]).append(" ");
  number %= 100;
  if (number >= words.units.size()) {
    text += words.tens[number / 10];
    number %= 10;
    if (number > 0) text += words.conjunction;
  }
  if (number > 0) text += words.units[number];
}

}  // namespace

std::string Number_To_Words(std::int16_t value, bool capitalise) {
  const Vocabulary& words = Current_Vocabulary();
  // Widened to int before abs, because 32768, the magnitude of the lowest value, does not fit in
  // 16 bits.
  const auto number = static_cast<std::size_t>(std::abs(int{value}));
  std::string text;
  if (value == 0) text = words.units[0];
  if (value < 0) text = words.minus;
  if (number >= 1000) Append_Thousands(text, number / 1000, number % 1000 > 0, words);
  Append_Last_Three_Digits(text, number % 1000, words);
  // The text has at least one word by now, and it begins with an ASCII letter in all three
  // vocabularies, so changing one byte cannot split a UTF-8 character. For a negative number it is
  // the minus word that gets the capital.
  if (capitalise) text.front() = To_Upper_Ascii(text.front());
  return From_Utf8(text);
}

}  // namespace kiv
