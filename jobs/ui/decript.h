// The Decrypt page (template 104): the shared page, with no password
// confirmation and no generator.
#pragma once

#include "job_page.h"

namespace lw::ui {

class CDecript final : public CJobPage {
  Q_OBJECT

 public:
  CDecript();
};

}  // namespace lw::ui
