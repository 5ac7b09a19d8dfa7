// A headless machine in a temporary snapshot directory for in-process tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "machine/testing/sim_run.h"

namespace machinetest {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { start(""); }

  // Restarts the machine with a key script.
  void start(const std::string& script, const std::string& clock = "12:00:00") {
    machine::HeadlessOptions options;
    options.script = script;
    options.snapDir = dir.path().string();
    options.clock = clock;
    machine::startHeadless(options);
  }

  std::string file(const std::string& name) const { return dir.readFile(name); }

  simtest::TempDir dir;
};

}  // namespace machinetest
