// dsinfo: the command-line front end to the data-source framework.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/ProgramDir.h"
#include "tools/dsinfo/Commands.h"
#include "tools/dsinfo/PasswordPrompt.h"

// Strips the program folder option in both its spaced and "=" forms, and answers --help or
// --version at once, before any other argument is checked. Exits with 1 on bad usage or a missing
// terminal, otherwise with what RunDsInfoCommand answers.
int main(int argc, char** argv) {
    tractview::sys::initProgramDir(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--program-dir") {
            ++i;  // its folder was taken by initProgramDir
            continue;
        }
        if (arg.starts_with("--program-dir="))
            continue;
        if (arg == "--help" || arg == "-h") {
            std::cout << kDsInfoUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "dsinfo " TRACTVIEW_VERSION "\n";
            return 0;
        }
        args.push_back(std::move(arg));
    }
    DsInfoOptions options;
    std::string error;
    if (!ParseDsInfoOptions(args, options, error)) {
        std::cerr << "dsinfo: " << error << "\n" << kDsInfoUsage;
        return 1;
    }
    // Prompting comes after parsing, so bad usage fails without asking; the typed password
    // replaces any password given on the command line.
    if (options.passwordPrompt) {
        std::optional<std::string> password = PromptForPassword("Password: ");
        if (!password) {
            std::cerr << "dsinfo: --password-prompt needs a terminal to read from\n";
            return 1;
        }
        options.password = std::move(*password);
    }
    // Set before the plug-in host is created and the command runs.
    if (options.wholeDrawings) {
        // The CAD plug-in takes this over its registry value, for this process only.
        setenv("TRACTVIEW_CAD_READ_WHOLE", "1", 1);
    }
    PluginHost host;
    return RunDsInfoCommand(options, host, std::cout, std::cerr);
}
