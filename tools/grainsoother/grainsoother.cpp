// grainsoother INPUT OUTPUT PASSES OPACITY [WIDTH]
//
// Reduces the noise of one picture through GraphicsMagick and writes the
// blend as a BMP. A failure prints "ClassName: message", leaves OUTPUT as
// it was and ends with exit status 1.
#include <string>
#include <vector>

#include "helpers/ConsoleMain.h"
#include "tools/grainsoother/NoiseReducer.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return helpers::runConsoleMain(
        [&] {
            grainsoother::reduceNoise(args);
            return 0;
        },
        helpers::ErrorLineStyle::ClassNameAndMessage);
}
