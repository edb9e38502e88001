// The library seeding helpers moved to tests/support/library_seed.h; include that one instead.
#pragma once

#include "tests/support/library_seed.h"
