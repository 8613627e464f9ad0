/*
 * Wraps a QTabBar in a plain widget that paints the tab-widget frame itself and keeps each page as
 * its tab's data, leaving the owner to place and show the pages. The bar sits at the top left at
 * its natural width. A selection change emits SelChanging for the tab being left, then SelChanged
 * for the new one.
 */
#include "tab_control.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace lw::ui {

CTabControl::CTabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
  m_bar->setDrawBase(false);
  m_bar->setExpanding(false);
  connect(m_bar, &QTabBar::currentChanged, this, &CTabControl::OnCurrentChanged);
}

int CTabControl::InsertItem(int index, const QString& text) {
  const int inserted = m_bar->insertTab(index, text);
  // The bar is resized by hand after each insert, since this widget has no layout.
  m_bar->resize(m_bar->sizeHint().width(), StripHeight());
  return inserted;
}

void CTabControl::SetItemData(int index, QWidget* page) {
  m_bar->setTabData(index, QVariant::fromValue(page));
}

QWidget* CTabControl::ItemData(int index) const {
  return m_bar->tabData(index).value<QWidget*>();
}

int CTabControl::CurSel() const { return m_bar->currentIndex(); }

void CTabControl::SetCurSel(int index) { m_bar->setCurrentIndex(index); }

int CTabControl::StripHeight() const { return m_bar->sizeHint().height(); }

void CTabControl::OnCurrentChanged(int index) {
  const int left = m_current;
  m_current = index;
  // No SelChanging is emitted when no tab was current (a negative index) or when the same index is
  // selected again.
  if (left >= 0 && left != index) emit SelChanging(left);
  emit SelChanged(index);
}

void CTabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.shape = QTabBar::RoundedNorth;
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  frame.tabBarSize = m_bar->size();
  frame.tabBarRect = m_bar->geometry();
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  // The frame starts at the strip's bottom less the style's overlap, so the selected tab joins the
  // frame's top edge.
  frame.rect = rect().adjusted(0, StripHeight() - overlap, 0, 0);
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

void CTabControl::resizeEvent(QResizeEvent*) {
  // The bar is clipped to the widget's width if its natural width is larger.
  m_bar->setGeometry(0, 0, std::min(m_bar->sizeHint().width(), width()), StripHeight());
}

}  // namespace lw::ui
