// The edit command of dsinfo: inserts, updates and deletes through a record
// set of one table, optionally as one transaction.
#pragma once

#include <functional>
#include <ostream>

#include "plugins/framework/Table.h"
#include "tools/dsinfo/Options.h"

// Makes the changes of `options` in order, writing a line per change to `out`
// and the reason of a failure to `err` (then `reportDetails` adds what the
// data source can tell). Answers the exit code: 0 success, 2 failure.
int RunEdits(ETable& table, const DsInfoOptions& options, std::ostream& out, std::ostream& err,
             const std::function<void()>& reportDetails);
