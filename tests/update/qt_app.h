// The Qt application object that the update check's tests run under.
#pragma once

namespace lw::test {

// Creates the QCoreApplication once; it lives until the tests end.
void EnsureCoreApplication();

}  // namespace lw::test
