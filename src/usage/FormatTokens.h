// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The one display form of a token count, in the current locale: below a
// thousand million the compact form with one to three significant digits
// ("950", "1,23 mil", "45,6 M"), from there on thousands of millions with
// one decimal ("2,5 mil M").
QString formatTokens(qint64 count);
