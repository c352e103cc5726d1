// The shared temporary folder and byte helpers, under this room's test names.
#pragma once

#include "platform/testsupport/TempFolder.h"

namespace tractview::profile::testing {

using tractview::test_support::readBytes;
using tractview::test_support::TempFolder;
using tractview::test_support::writeBytes;

}  // namespace tractview::profile::testing
