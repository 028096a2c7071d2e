// Every kolmira-bench these tests start appends its series to the history
// store under $XDG_DATA_HOME. The test process points that at a private
// directory of its own before any test runs, so the children it starts
// inherit it and no test ever writes the user's real history; a test that
// checks the store sets its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/Spawn.h"

namespace {

class HistoryIsolation : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = testx::MakeTempDir("data-home");
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir_.c_str(), 1), 0);
  }
  void TearDown() override { testx::RemoveTempDir(dir_); }

 private:
  std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const kIsolation =
    ::testing::AddGlobalTestEnvironment(new HistoryIsolation);

}  // namespace
