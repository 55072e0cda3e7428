/*
 * Builds the 关于 page in one constructor, from top to bottom: the shared page layout with its
 * title, the program name in a larger bold label, a dim line under it, and a centred version row.
 * A final stretch holds all of it at the top of the page.
 */
#include "settings_ui/about_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cineshelf_version.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"

namespace cineshelf {

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    SetElementId(this, settings_id::kAboutPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("关于"));
    layout->addSpacing(24);
    layout->addWidget(MakeLabel(QStringLiteral("CineShelf"), this, theme::WithAlpha(Qt::white, 240),
                                20, QFont::DemiBold),
                      0, Qt::AlignHCenter);
    layout->addWidget(MakeLabel(QStringLiteral("个人影片库管理"), this, kHintText, 10), 0,
                      Qt::AlignHCenter);
    // Stretches on both sides centre the hint and the version as a pair, as the labels above are
    // centred by their alignment.
    auto* versionRow = new QHBoxLayout();
    versionRow->addStretch(1);
    versionRow->addWidget(MakeLabel(QStringLiteral("版本"), this, kHintText));
    QLabel* version = MakeLabel(QString::fromLatin1(kCineShelfVersion), this);
    // Only the version label gets an element id, so it can be found apart from its 版本 hint.
    SetElementId(version, settings_id::kVersionText);
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(versionRow);
    layout->addStretch(1);
}

}  // namespace cineshelf
