// publishGlimoraRelease <private-key.pem> <version> <program-folder> <release-notes.txt> <web-root>
//
// Writes a signed release of the program folder below <web-root>/update/Glimora/,
// ready to copy to the update server.
#include <iostream>

#include "helpers/ConsoleMain.h"
#include "platform/webupdate/publish/ReleasePublisher.h"

int main(int argc, char** argv) {
    return helpers::runConsoleMain(
        [&] {
            if (argc != 6) {
                std::cout << "Usage: publishGlimoraRelease <private-key.pem> <version> <program-folder> "
                             "<release-notes.txt> <web-root>\n";
                return 1;
            }
            const auto written = webupdate::publishRelease({argv[1], argv[2], argv[3], argv[4], argv[5]});
            for (const std::string& path : written) std::cout << path << "\n";
            return 0;
        },
        helpers::ErrorLineStyle::MessageOnly);
}
