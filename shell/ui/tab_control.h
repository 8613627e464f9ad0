// The main window's tab control: a strip of tabs over a framed pane. The
// pages are the pane's children, placed and shown by the window itself; an
// item carries its page as item data. A change of selection is announced
// twice, for the item being left and then for the item selected.
#pragma once

#include <QWidget>

class QTabBar;

namespace lw::ui {

class CTabControl final : public QWidget {
  Q_OBJECT

 public:
  explicit CTabControl(QWidget* parent = nullptr);

  int InsertItem(int index, const QString& text);
  void SetItemData(int index, QWidget* page);
  QWidget* ItemData(int index) const;
  int CurSel() const;
  void SetCurSel(int index);
  // Height of the tab strip, in pixels.
  int StripHeight() const;
  QTabBar* Bar() const { return m_bar; }

 signals:
  void SelChanging(int item);  // item: the selection being left
  void SelChanged(int item);   // item: the new selection

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnCurrentChanged(int index);

  QTabBar* m_bar;
  int m_current = -1;
};

}  // namespace lw::ui
