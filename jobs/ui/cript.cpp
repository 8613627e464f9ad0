/*
 * Encrypt page: the shared job page plus a generator. After the user confirms a notice and picks a
 * save path, a new password file is written. Its path then becomes the page's password-file field.
 * SeedRandom is called when the page is built.
 */
#include "cript.h"

#include <QPushButton>

#include "cipher/random_source.h"
#include "cipher/texts.h"
#include "jobs/password.h"
#include "jobs/texts.h"
#include "page_texts.h"

namespace lw::ui {

CCript::CCript() : CJobPage(JobKind::Encryption, res::EncryptPageTemplate()) {
  SeedRandom();
  connect(m_generate, &QPushButton::clicked, this, &CCript::OnGenerate);
}

void CCript::OnGenerate() {
  // Reads the edits first so the ShowFields at the end keeps what the user typed.
  ReadControls();
  if (Ask({text::kGenerated, text::kCaptionAttention, BoxIcon::Information, BoxButtons::OkCancel,
           BoxOwner::Page}) != BoxAnswer::Ok) {
    return;
  }
  const QString path = ChooseFile({FileDialogSpec::Kind::Save,
                                   {QString::fromUtf8(text::kPasswordFileFilter),
                                    QString::fromUtf8(text::kAllFilesFilter)},
                                   QString::fromUtf8(text::kPasswordFileSuffix),
                                   true});
  if (path.isEmpty()) return;
  // The key's bytes come from the system's random source as the file is
  // written; reports its own failure.
  if (!GeneratePasswordFile(path.toStdString(), *this)) return;
  m_fields.passwordFilePath = path.toStdString();
  ShowFields();
}

}  // namespace lw::ui
