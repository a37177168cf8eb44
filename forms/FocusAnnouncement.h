#pragma once

class QLineEdit;

namespace forms {

/**
 * Has screen readers learn that `edit` took the focus before they learn of its caret and selection. Entered with
 * Tab, Qt 6.4 reports a line edit's caret move and its selected text before its focus, and Orca 43 takes the caret
 * move for a silent move of its point of focus: the field is then not announced on its first visit (Orca 48 with
 * Qt 6.8 announces it). We found no Qt or Orca report of this. The simpler cure, reporting the focus from an event
 * filter before the field's own handler runs, does not help: Orca 43 drops that report as a duplicate of Qt's, which
 * follows, and says nothing (tried with the Orca test). Nothing on the screen changes.
 */
void announceFocusFirst(QLineEdit* edit);

} // namespace forms
