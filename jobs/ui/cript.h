// The Encrypt page (template 103): the shared page with the password
// confirmation and the "Генерировать" button, which creates a new password
// file.
#pragma once

#include "job_page.h"

namespace lw::ui {

class CCript final : public CJobPage {
  Q_OBJECT

 public:
  CCript();

 private:
  void OnGenerate();
};

}  // namespace lw::ui
