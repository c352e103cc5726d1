// Values and names written into SQL statement texts.
#pragma once

#include <string>

#include "plugins/framework/DBValue.h"

// The value as an SQL literal: text (strings and dates) in single quotes with
// every quote inside doubled, so no value can change the statement around it;
// numbers as their text.
std::string SqlLiteral(const EDBValue& value);

// The name wrapped in the source's identifier quote, with that quote doubled
// inside it. A blank quote (the source has none) leaves the name as it is.
std::string QuoteIdentifier(const std::string& name, const std::string& quote);
