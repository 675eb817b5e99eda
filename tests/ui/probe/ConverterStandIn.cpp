// A converter for the import tests that does what its source file tells it, so a test
// can have it end in ways the real one only does when something goes wrong.
//
//   <program> <window handle> <source path> <target path>
//
// The source holds one step a line, run in order:
//   post <message number> <wParam>   posts to the window as drumelin does
//   target <text>                    writes the text to the target, as a partly written file
//   exit <code>                      ends the process with that exit code
// A source that runs out of steps ends with exit code 0.

#include "MessagePortClient.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4)
        return -1;
    const auto Window = static_cast<std::uint32_t>(std::strtoull(argv[1], nullptr, 10));
    std::ifstream Source(argv[2]);
    std::string Line;
    while (std::getline(Source, Line)) {
        std::istringstream Words(Line);
        std::string Step;
        Words >> Step;
        if (Step == "post") {
            std::uint32_t Msg = 0;
            std::uint64_t WParam = 0;
            Words >> Msg >> WParam;
            peltaro::PostToMessagePort(Window, Msg, WParam, 0);
        } else if (Step == "target") {
            std::string Text;
            std::getline(Words >> std::ws, Text);
            std::ofstream(argv[3], std::ios::binary) << Text;
        } else if (Step == "exit") {
            int Code = 0;
            Words >> Code;
            return Code;
        }
    }
    return 0;
}
