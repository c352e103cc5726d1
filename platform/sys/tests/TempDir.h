// The shared temporary folder under this room's test name.
#pragma once

#include "platform/testsupport/TempFolder.h"

namespace tractview::sys::test {

using TempDir = tractview::test_support::TempFolder;

}  // namespace tractview::sys::test
