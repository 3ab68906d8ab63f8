// Families documents name that no free system has, matched to installed faces with the same
// metrics, so that text measures (and wraps) as where the document was written.
#pragma once

#include <fontconfig/fontconfig.h>

namespace zeda::platform {

// Adds our substitutes to a fontconfig configuration, ahead of its own rules; true when they took.
bool AddFamilySubstitutes(FcConfig* config);

}  // namespace zeda::platform
