#pragma once
// Runs a command of a test (a probe program in a new process, a standard reader) and returns its stdout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sw::test {

// Runs a command and returns what it printed on stdout; fails the test when it exits non-zero.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

}  // namespace sw::test
