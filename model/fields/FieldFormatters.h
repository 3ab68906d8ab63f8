// The field result formatters: "\@" pictures for dates and times, "\#" pictures for numbers,
// "\*" keywords, the arithmetic the keywords apply to text, and the results of PAGE and NUMPAGES.
#pragma once

#include "model/fields/DateTimeFieldFormatter.h"
#include "model/fields/FieldFormatCalculator.h"
#include "model/fields/FieldFormatter.h"
#include "model/fields/FieldResultFormatting.h"
#include "model/fields/GeneralFieldFormatter.h"
#include "model/fields/NumericFieldFormatter.h"
