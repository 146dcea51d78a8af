/*
 * Ties the tool bar's widgets to whichever ExplorerNavigator it follows. Edits to the text or the
 * Regex box run search(), which asks the navigator's tree for matches and hands them back to be
 * outlined; Enter steps through them. Each drilledChanged rebuilds the crumbs from the drilled
 * entry's chain of parents. With no navigator the bar is disabled and shows neither crumbs nor
 * count.
 */
#include "ExplorerBar.h"

#include "ExplorerNavigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace kst::workspace {

ExplorerBar::ExplorerBar(QWidget* parent) : QToolBar(tr("Explorer"), parent) {
  setObjectName("explorerBar");
  crumbs_ = new QWidget(this);
  crumbs_->setObjectName("breadcrumb");
  crumbLayout_ = new QHBoxLayout(crumbs_);
  crumbLayout_->setContentsMargins(0, 0, 0, 0);
  crumbLayout_->setSpacing(0);
  addWidget(crumbs_);
  addSeparator();
  search_ = new QLineEdit(this);
  search_->setObjectName("searchField");
  search_->setPlaceholderText(tr("Find nodes by label (Ctrl+F)"));
  search_->setClearButtonEnabled(true);
  search_->setMaximumWidth(260);
  addWidget(search_);
  regex_ = new QCheckBox(tr("Regex"), this);
  regex_->setObjectName("searchRegex");
  addWidget(regex_);
  count_ = new QLabel(this);
  count_->setObjectName("searchCount");
  count_->setMinimumWidth(90);
  addWidget(count_);
  connect(search_, &QLineEdit::textChanged, this, &ExplorerBar::search);
  connect(regex_, &QCheckBox::toggled, this, &ExplorerBar::search);
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (navigator_) navigator_->centreNextMatch();
  });
  follow(nullptr);
}

void ExplorerBar::follow(ExplorerNavigator* navigator) {
  // Drops the old navigator's signals first, otherwise drilling in it would still rebuild the
  // crumbs here.
  if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
  navigator_ = navigator;
  if (navigator)
    connect(navigator, &ExplorerNavigator::drilledChanged, this, &ExplorerBar::fillBreadcrumb);
  setEnabled(navigator != nullptr);
  fillBreadcrumb();
  search();
}

void ExplorerBar::startSearch() {
  search_->setFocus(Qt::ShortcutFocusReason);
  search_->selectAll();
}

void ExplorerBar::fillBreadcrumb() {
  while (QLayoutItem* item = crumbLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!navigator_) return;
  const ExplorerTree& tree = navigator_->tree();
  std::vector<int> chain;
  // The chain runs from the drilled entry up to the root, so the loop below goes through it
  // backwards to show the root first.
  for (int e = navigator_->drilled(); e > ExplorerTree::root; e = tree.parent(e))
    chain.push_back(e);
  chain.push_back(ExplorerTree::root);
  // Deep paths show their first crumb and their last levels.
  constexpr size_t shown = 8;
  for (size_t i = chain.size(); i-- > 0;) {
    // With 12 levels, i = 11 is the root crumb, 10 becomes the ellipsis, 9 and 8 are skipped and 7
    // to 0 are shown. Up to 9 levels nothing is left out.
    if (chain.size() > shown + 1 && i >= shown && i < chain.size() - 1) {
      if (i == chain.size() - 2)
        crumbLayout_->addWidget(new QLabel(QStringLiteral(" … "), crumbs_));
      continue;
    }
    const int entry = chain[i];
    auto* crumb = new QToolButton(crumbs_);
    // Numbered by level from the root, so a crumb's name does not shift when middle levels are
    // left out.
    crumb->setObjectName(QStringLiteral("crumb%1").arg(chain.size() - 1 - i));
    crumb->setText(entry == ExplorerTree::root ? tr("All") : tree.label(entry));
    crumb->setAutoRaise(true);
    crumb->setEnabled(i != 0);
    connect(crumb, &QToolButton::clicked, this, [this, entry] {
      if (navigator_) navigator_->drillTo(entry);
    });
    crumbLayout_->addWidget(crumb);
    if (i != 0) crumbLayout_->addWidget(new QLabel(QStringLiteral(" › "), crumbs_));
  }
}

void ExplorerBar::search() {
  if (!navigator_) {
    count_->clear();
    return;
  }
  // The list stops at MaxHighlighted while the total counts on. An empty text finds nothing, which
  // clears the old outlines.
  size_t total = 0;
  std::vector<int> found =
      navigator_->tree().find(search_->text(), regex_->isChecked(), MaxHighlighted, &total);
  navigator_->highlight(std::move(found));
  count_->setText(search_->text().isEmpty()
                      ? QString()
                      : tr("%1 found").arg(QLocale().toString(qulonglong(total))));
}

} // namespace kst::workspace
