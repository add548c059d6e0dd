/*
 * Decides from the command line whether a program should end at once, and strips the toolkit's
 * options for one that needs its words early. Both passes start after the program name, look for
 * options only up to "--", and share the toolkit lists and the removal of hyphens. The first
 * writes to the streams it is given; the second only returns copies.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

// The window toolkit reads these from the command line itself: a program
// that shows a window must let them through. Those of the first list take a
// value, as the next word or after "=".
const std::vector<std::string> kToolkitWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "display", "geometry", "style", "stylesheet", "session", "name", "title", "visual", "qmljsdebugger"};
const std::vector<std::string> kToolkitSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-name" and "--name" are the same switch.
std::string_view Name(std::string_view argument) {
    // The caller has checked that there is a first character to remove. At most two hyphens go:
    // "---x" gives "-x".
    argument.remove_prefix(1);
    if (!argument.empty() && argument[0] == '-') argument.remove_prefix(1);
    return argument;
}

void Usage(std::ostream& to, const CommandLineRules& rules) { to << "usage: " << rules.usage << "\n"; }

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const CommandLineRules& rules,
                                     std::ostream& out, std::ostream& err) {
    // Must outlive the two references below, which bind to one list or the other without copying.
    const std::vector<std::string> none;
    const auto& toolkitValues = rules.toolkitOptions ? kToolkitWithValue : none;
    const auto& toolkitSwitches = rules.toolkitOptions ? kToolkitSwitches : none;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() < 2 || argument[0] != '-') {
            if (rules.operands || rules.everyWord) continue;
            err << rules.program << ": unexpected argument \"" << argument << "\"\n";
            Usage(err, rules);
            return 2;
        }
        std::string_view name = Name(argument);
        if (name == "help" || argument == "-h") {
            Usage(out, rules);
            return 0;
        }
        if (name == "version") {
            out << rules.program << " " << rules.version << "\n";
            return 0;
        }
        // Switches are compared with the whole name, so "sync=1" does not match the toolkit's
        // "sync".
        if (Contains(rules.switches, name) || Contains(toolkitSwitches, name)) continue;
        const auto equals = name.find('=');
        // Without "=" the position is npos and the whole name is kept; "geometry=80x24" gives
        // "geometry".
        const std::string_view bare = name.substr(0, equals);
        if (Contains(rules.withValue, bare) || Contains(toolkitValues, bare)) {
            // Without "=" the next word is the value, whatever it looks like.
            if (equals == std::string_view::npos) {
                if (i + 1 >= argc) {
                    // For a program that reads every word, a missing value is no refusal either.
                    if (rules.everyWord) break;
                    err << rules.program << ": " << argument << " needs a value\n";
                    Usage(err, rules);
                    return 2;
                }
                // Skipped so that the value is not read as an option: with toolkit options on,
                // "-title --help" prints no usage.
                ++i;
            }
            continue;
        }
        if (rules.everyWord) continue;
        err << rules.program << ": unknown option " << argument << "\n";
        Usage(err, rules);
        return 2;
    }
    return std::nullopt;
}

std::vector<std::string> WithoutToolkitOptions(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            // The "--" itself is kept, with all the words after it.
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        if (argument.size() >= 2 && argument[0] == '-') {
            const std::string_view name = Name(argument);
            if (Contains(kToolkitSwitches, name)) continue;
            // An exact match means there was no "=", so the next word goes too: "-display :0 song"
            // leaves "song". When the option comes last, the index passes the end and the loop
            // stops.
            if (Contains(kToolkitWithValue, name)) {
                ++i;  // and its value
                continue;
            }
            if (Contains(kToolkitWithValue, name.substr(0, name.find('=')))) continue;
        }
        arguments.emplace_back(argument);
    }
    return arguments;
}

}  // namespace platform
