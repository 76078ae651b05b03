// Converts a TIFF to an output colour profile and embeds that profile.
#include "platform/siblings/IccBinderMain.h"

int main(int argc, char** argv) {
    return siblings::runIccBinder(argc, argv, siblings::TIccBinderVariant::Tiff);
}
