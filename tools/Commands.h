// The tool's commands over the public interface of the two libraries.
#pragma once

#include <string>

namespace videodvd_tool {

constexpr const char* kVersion = "0.1.0";

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string command;  // "check", "plan" or "map"
  std::string folder;
  bool json = false;    // plan --json
  bool strict = false;  // check --strict
  std::string output;   // map -o
};

// Runs one command; returns the exit status.
int Run(const Options& options);

}  // namespace videodvd_tool
