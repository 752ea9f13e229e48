#pragma once
// Runs a command of a test (a probe program in a new process, a standard reader, a program under test) and
// returns its stdout.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace sw::test {

// What a command printed on stdout and how it ended.
struct CommandResult {
  std::string output;
  int exitCode = -1;  // -1: it could not be started or did not exit by itself
};

// Runs a command and returns its output and exit code, whatever they are; fails the test when the command
// cannot be started.
inline CommandResult RunCommandResult(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return result;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Runs a command and returns what it printed on stdout; fails the test when it exits non-zero.
inline std::string RunCommand(const std::string& command) {
  CommandResult result = RunCommandResult(command);
  EXPECT_EQ(result.exitCode, 0) << command;
  return std::move(result.output);
}

}  // namespace sw::test
