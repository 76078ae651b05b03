// grainsoother INPUT OUTPUT PASSES OPACITY [WIDTH]
//
// Reduces the noise of one picture through GraphicsMagick and writes the
// blend as a BMP. A failure prints "ClassName: message", leaves OUTPUT as
// it was and ends with exit status 1; so does SIGTERM or SIGINT, which also
// ends GraphicsMagick and removes the work folder.
#include <string>
#include <vector>

#include "helpers/ConsoleMain.h"
#include "helpers/StopSignals.h"
#include "tools/grainsoother/NoiseReducer.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return helpers::runConsoleMain(
        [&] {
            helpers::stopOnTerminationSignals();
            grainsoother::reduceNoise(args);
            return 0;
        },
        helpers::ErrorLineStyle::ClassNameAndMessage);
}
