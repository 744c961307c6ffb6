// Percentages, commissions and plain arithmetic.
#include "finlib/calling_form.h"

namespace kiv::finlib {

// Lets a program see that it reaches the library and gets decimals back.
FINLIB_EXPORT(F_TEST) { return 5000.3 - 1 / 10.0; }

FINLIB_EXPORT(MONTO_PORCENTAJE, double unit, double percentage, double amount) {
  return percentage / unit * amount / 100;
}

FINLIB_EXPORT(MONTO_DIV_PORCENTAJE, double unit, double percentage, double amount) {
  return amount / (percentage / unit / 100);
}

FINLIB_EXPORT(MONTO_A_PAGAR, double unit, double quantity, double price) {
  return price / unit * quantity;
}

FINLIB_EXPORT(ACUMULAR_MONTO_TRANSADO, double unit, double nominal, double price,
              double exchangeFactor, double factor) {
  // The price is a percentage of nominal, so unit 1, nominal 1000 and price 50 trade 500.
  const double traded = nominal * (price / unit) / 100;
  // An exchange factor of 1 or less, or one left out, converts nothing. Above 1 it is a percentage
  // in the unit: 200 with unit 1 doubles the 500.
  return exchangeFactor > 1 ? traded * exchangeFactor / unit / 100 * factor : traded * factor;
}

FINLIB_EXPORT(COMISION_KLR_CV_TIPO_2, double quantity, double price, double numerator,
              double denominator, double commissionRate) {
  return numerator / denominator * (quantity * price) / 100 * commissionRate / 100;
}

FINLIB_EXPORT(CALCULAR_VARIACION_VALOR_DESDE_MONTO, double unit, double amount, double percentage) {
  return 100 * amount / unit * percentage / 100;
}

FINLIB_EXPORT(DIVISION, double dividend, double divisor, double factor) {
  return dividend / divisor * factor;
}

// Same expression as DIVISION; only the parameter order differs, and callers pass values by
// position.
FINLIB_EXPORT(MULTIPLICACION, double factor, double dividend, double divisor) {
  return dividend / divisor * factor;
}

}  // namespace kiv::finlib
