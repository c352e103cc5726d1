/*
 * Makes a where-clause string literal by converting the text and passing it through the project
 * database's quoting routine.
 */
#include "viewer/dialogs/ExpressionText.h"

#include "platform/projectdb/SqlText.h"

namespace tractview::dialogs {

QString quotedText(const QString& text) {
    return QString::fromStdString(projectdb::quoteText(text.toStdString()));
}

}  // namespace tractview::dialogs
