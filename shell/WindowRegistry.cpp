#include "shell/WindowRegistry.h"

WindowRegistry& win() {
  static WindowRegistry registry;
  return registry;
}
