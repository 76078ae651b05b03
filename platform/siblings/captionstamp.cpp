// captionstamp ORIGINAL INPUT OUTPUT WORKFLOW.ini
//
// Stand-in for the label tool: the result is the input unchanged (no
// caption is drawn). ORIGINAL names the photo as it was opened and the
// workflow file holds the label's settings; neither is needed for a copy.
#include <string>
#include <vector>

#include "platform/siblings/StandInSupport.h"

int main(int argc, char** argv) {
    return standins::runStandIn(argc, argv, 4, "Usage: captionstamp ORIGINAL INPUT OUTPUT WORKFLOW.ini",
                                [](const std::vector<std::string>& args) { standins::copyFile(args[1], args[2]); });
}
