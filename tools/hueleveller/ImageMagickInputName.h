#pragma once
// Which files ImageMagick may read for an input name. convert does not take
// a name as it stands when no file has that name: a trailing "[...]" picks
// frames or a region of the file before it ("b.ppm[0]", "b.ppm[1x1+0+0]"),
// a file name holding *, ?, [...] or {a,b} is matched against its folder's
// entries, and "%d" (also "%03d", "%o", "%x") with a frame range stands
// for the frame numbers ("b%d.ppm[0-2]"). The folders of the path are
// taken as they stand.
#include <string>
#include <vector>

namespace hueleveller {

// The existing files convert may read for the absolute path: the file of
// that name where there is one (convert reads it as it stands); otherwise
// every entry of its folder the name could stand for, erring towards more.
std::vector<std::string> filesImageMagickMayRead(const std::string& absolutePath);

}  // namespace hueleveller
