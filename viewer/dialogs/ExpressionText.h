// Pieces of the where clauses the dialogs build from user text.
#pragma once

#include <QString>

namespace tractview::dialogs {

// text as a string literal of a where clause: 'text', inner quotes doubled, so a value
// such as O'Brien is compared as it stands instead of ending the literal early.
QString quotedText(const QString& text);

}  // namespace tractview::dialogs
