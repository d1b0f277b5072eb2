// The console's commands: each a name, how it matches, and what it does
// with the text after its name.
#pragma once
#include <vector>

#include "app/console.h"

struct ConsoleCommand {
  const char* name;
  ConsoleMatch match;
  void (*run)(const char* args);
};

const std::vector<ConsoleCommand>& console_command_table();
