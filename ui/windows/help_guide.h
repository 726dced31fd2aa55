// The short guide of the Help window: where the database lives and how to
// work with it, with the keys. Russian, as rich text.
#pragma once

#include <QString>

namespace ui {

QString HelpGuideHtml();

}  // namespace ui
