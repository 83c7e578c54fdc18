// The main() of the test programs that start parts of their tests as a
// second process of themselves (child_process.h).

#include <gtest/gtest.h>

#include "support/child_process.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = eitool::test::RunAsChildIfAsked(argc, argv)) return *code;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
