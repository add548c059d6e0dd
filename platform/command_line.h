// The options every program answers the same way, before it opens a window,
// a device or a file: --help prints the usage and ends with 0, --version the
// name and version and ends with 0, and an option the program does not know
// prints the usage on stderr and ends with 2, unless the program reads every
// word itself. Switches are taken with one hyphen or two; "--" ends the
// options.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

struct CommandLineRules {
    std::string program = {};                // as the user types it, for the usage and --version
    std::string version = {};
    std::string usage = {};                  // what follows "usage: ", one or more lines
    std::vector<std::string> switches = {};  // taken alone, without their hyphens ("root")
    std::vector<std::string> withValue = {}; // followed by one value ("window-id")
    bool toolkitOptions = false;        // the window toolkit's own (-display NAME, -platform NAME, ...)
    bool operands = false;              // words that are not options are the program's to read
    bool everyWord = false;             // options it does not list too: nothing but --help and --version
                                        // is answered here, and nothing is refused
};

// The exit code when the program should end now, or nothing to go on.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const CommandLineRules& rules,
                                     std::ostream& out, std::ostream& err);

// The arguments after the program name without the window toolkit's own
// options, as the application object leaves them: for a decision to be made
// before the toolkit starts.
std::vector<std::string> WithoutToolkitOptions(int argc, const char* const* argv);

}  // namespace platform
