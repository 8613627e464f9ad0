/*
 * Decrypt page: the shared job page set to decryption, with its own template.
 */
#include "decript.h"

namespace lw::ui {

CDecript::CDecript() : CJobPage(JobKind::Decryption, res::DecryptPageTemplate()) {}

}  // namespace lw::ui
