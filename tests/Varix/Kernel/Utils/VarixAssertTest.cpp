/*
 * A failed assertion names the expression as written, the file without its directory, the line and
 * the method.
 */
#include "Varix/Kernel/Utils/VarixAssert.h"

#include <gtest/gtest.h>

TEST(VarixAssertDeathTest, NamesExpressionFileLineAndMethod) {
  EXPECT_DEATH(VARIX_ASSERT(1 + 1 == 3),
               "Assertion failed: 1 \\+ 1 == 3, file VarixAssertTest.cpp, line [0-9]+, method TestBody");
}
