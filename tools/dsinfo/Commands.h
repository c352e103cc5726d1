// The commands of dsinfo. Each answers the process exit code: 0 success,
// 2 failure (the reason written to `err`).
#pragma once

#include <ostream>

#include "plugins/framework/PluginHost.h"
#include "tools/dsinfo/Options.h"

int RunDsInfoCommand(const DsInfoOptions& options, PluginHost& host, std::ostream& out,
                     std::ostream& err);
