#pragma once
// The body of the colour-management tool, shared by the JPEG and TIFF
// variants. Exit status 0 on success; 1 with one line on standard error
// on failure. On failure the JPEG variant leaves an empty output file and
// the TIFF variant none: the engine tells a failed conversion by that.
namespace siblings {

enum class TIccBinderVariant { Jpeg, Tiff };

int runIccBinder(int argc, char** argv, TIccBinderVariant variant);

}  // namespace siblings
