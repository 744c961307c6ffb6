"""Prints cases worked out by Python's decimal and datetime modules, for reference_test.cpp."""

import datetime
import decimal
import operator
import random
import sys

OPERATIONS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
              "%": operator.mod}
SHAPES = [(18, 4), (4, 2), (15, 8), (32, 0), (1, 31), (17, 15)]
JULIAN_DAY_OF_ORDINAL_ZERO = 1721425


def random_number(digits, decimals):
    alphabet = random.choice(["0123456789", "0123456789", "09", "9", "05"])
    integer = "".join(random.choices(alphabet, k=random.randint(1, digits)))
    fraction = "".join(random.choices(alphabet, k=random.randint(0, decimals)))
    return f"{random.choice('+-')}{integer}.{fraction}"


def to_places(number, places, rounding):
    return number.quantize(decimal.Decimal(1).scaleb(-places), rounding)


def expected_text(a, symbol, b, digits, decimals, shown):
    """The result is cut after its last group of four digits, then rounded to be shown."""
    limit = 10 ** ((digits + 3) // 4 * 4)
    if symbol in "/%" and (b == 0 or abs(a / b) >= limit):
        return "fails"
    result = to_places(OPERATIONS[symbol](a, b), decimals // 4 * 4 + 4, decimal.ROUND_DOWN)
    result = to_places(result, shown, decimal.ROUND_HALF_UP)
    if abs(result) >= limit:
        return "fails"
    return f"{result if result else abs(result):f}"


def print_decimal_cases():
    decimal.setcontext(decimal.Context(prec=200, rounding=decimal.ROUND_DOWN))
    for digits, decimals in SHAPES:
        for symbol in list(OPERATIONS) * 1000:
            a, b = random_number(digits, decimals), random_number(digits, decimals)
            x, y = decimal.Decimal(a), decimal.Decimal(b)
            shown = random.randint(0, decimals // 4 * 4 + 3)
            print(digits, decimals, a, symbol, b, shown,
                  expected_text(x, symbol, y, digits, decimals, shown), x.compare(y))


def print_date_cases():
    for year in range(1, 10000):
        march = datetime.date(year, 3, 1)
        january = datetime.date(year, 1, 1)
        for date in (january, march - datetime.timedelta(1), march, datetime.date(year, 12, 31),
                     january + datetime.timedelta(random.randrange(365))):
            print(date.isoformat().replace("-", ""), date.toordinal() + JULIAN_DAY_OF_ORDINAL_ZERO,
                  date.isoweekday())


if __name__ == "__main__":
    random.seed(1)
    {"decimals": print_decimal_cases, "dates": print_date_cases}[sys.argv[1]]()
