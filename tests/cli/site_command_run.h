// Running the site command as the program runs it, for the command line's tests: the command
// line parsed, then the command run on a console whose two streams are caught. One thread.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/site_profile_command.h"

namespace nc::cli {

struct Printed {
  int exitStatus = 0;
  std::string out;
  std::string err;
};

inline std::string contentOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, got);
  return text;
}

// `arguments` (a site command line) as the program runs them; a usage error as the parser gives it.
inline Printed runSiteCommand(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  if (!parsed.command) return Printed{parsed.exitStatus, parsed.output, parsed.errors};
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
  const std::atomic<bool> interrupted{false};
  Console console(
      out.get(), err.get(), false, [] { return std::size_t{80}; }, interrupted);
  Printed printed;
  printed.exitStatus = runSiteProfile(std::get<SiteProfileCommand>(*parsed.command), console);
  printed.out = contentOf(out.get());
  printed.err = contentOf(err.get());
  return printed;
}

}  // namespace nc::cli
