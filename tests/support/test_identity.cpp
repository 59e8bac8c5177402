#include "program/product_identity.h"

// Every test binary and fuzz target uses the platform's services as the desktop program does:
// the product's folders, locks and variables (PARVOLIN_DRIVES ...). Given before main, since
// some tests reach the platform from their fixtures' static set-up.
namespace {

const bool kIdentityGiven = (platform::SetProgramIdentity(ProductIdentity("PARVOLIN.EXE")), true);

} // namespace
