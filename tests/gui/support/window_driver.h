// Drives the windows the way a user does: controls found by their number,
// text put into edits, buttons clicked, and waiting (with the event loop
// running) until the window has caught up with a job.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

#include "jobs/ui/job_page.h"

namespace lw::test {

template <typename Widget = QWidget>
Widget* ById(const QWidget& parent, int id) {
  return parent.findChild<Widget*>(QString::number(id));
}

struct PageInput {
  QString source{};
  QString result{};
  QString password{};
  QString confirmation{};  // Encrypt page only
  QString passwordFile{};
  bool fileMode = false;
  bool deleteSource = false;
};

// Types the input into the page's controls and ticks its mode and option.
void Fill(ui::CJobPage& page, const PageInput& input);
void Click(const QWidget& parent, int id);
QString Text(const QWidget& parent, int id);

// Runs the event loop until done() holds; false after a minute.
bool WaitFor(const std::function<bool()>& done);

}  // namespace lw::test
