#include <gtest/gtest.h>

#include "tests/dist/dist_support.h"
